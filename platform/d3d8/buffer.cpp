/*
 * Buffers hold their data as a zero-filled byte vector of desc.Size bytes. Lock hands out a
 * pointer into that vector, and Unlock only clears the lock flag, so the bytes stay readable
 * through bytes() at draw time. While a D3DPOOL_DEFAULT buffer exists, it adds one to the shared
 * context's count of default-pool resources, which Device::Reset checks before it rebuilds
 * anything.
 */
#include "platform/d3d8/buffer.h"

namespace d3d8 {

template <class Interface, class Desc>
Buffer<Interface, Desc>::Buffer(std::shared_ptr<GlContext> gl, const Desc& desc)
    : gl_(std::move(gl)), desc_(desc), bytes_(desc.Size, 0)
{
    if (desc_.Pool == D3DPOOL_DEFAULT)
        ++gl_->liveDefaultResources;
}

template <class Interface, class Desc>
Buffer<Interface, Desc>::~Buffer()
{
    if (desc_.Pool == D3DPOOL_DEFAULT)
        --gl_->liveDefaultResources;
}

// Offset and size 0 lock the whole buffer; a size of 0 locks from the offset to the end.
template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::Lock(UINT offset, UINT size, BYTE** data, DWORD)
{
    // The offset is checked before subtracting, so offset + size cannot wrap. On a 64-byte buffer,
    // offset 16 with size 0 passes, but offset 60 with size 8 fails because 8 > 4. A second Lock
    // before Unlock also fails.
    if (!data || locked_ || offset > bytes_.size() || size > bytes_.size() - offset)
        return D3DERR_INVALIDCALL;
    *data = bytes_.data() + offset;
    locked_ = true;
    return D3D_OK;
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::Unlock()
{
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::GetDesc(Desc* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

template class Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

}  // namespace d3d8
