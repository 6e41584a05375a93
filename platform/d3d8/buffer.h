#pragma once
// IDirect3DVertexBuffer8 and IDirect3DIndexBuffer8. The bytes live in memory, where Lock hands
// them out; the device streams the range a draw reads to OpenGL, as it does for the
// user-pointer draws.
#include <memory>
#include <vector>

#include "platform/d3d8/gl_context.h"
#include "platform/d3d8/ref_counted.h"

namespace d3d8 {

template <class Interface, class Desc>
class Buffer final : public RefCounted<Interface> {
public:
    Buffer(std::shared_ptr<GlContext> gl, const Desc& desc);
    ~Buffer() override;

    HRESULT GetDevice(IDirect3DDevice8** device) override { return deviceOf(*gl_, device); }
    D3DRESOURCETYPE GetType() override { return desc_.Type; }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(Desc* desc) override;

    const std::vector<BYTE>& bytes() const { return bytes_; }
    const Desc& desc() const { return desc_; }

private:
    std::shared_ptr<GlContext> gl_;
    Desc desc_;
    std::vector<BYTE> bytes_;
    bool locked_ = false;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

}  // namespace d3d8
