#pragma once
// TraceDevice: an IDirect3DDevice8 for tests. It records every call as one readable line
// ("SetRenderState(7, 1)", "SetTexture(0, texture#2)") and hands out in-memory resources that
// can be locked, so tests can check the exact call sequences the system makes. Arguments are
// written as decimal numbers (floats with %g), resources by their names (resourceName), null
// pointers as "null", matrices, viewports, materials and lights as their numbers in braces.
// It keeps the states set on it (render states, stage states, textures, transforms...) for
// queries, records state blocks (Set* calls between BeginStateBlock and EndStateBlock go into
// the block only) and replays them on ApplyStateBlock, and returns results that
// a test can choose (device loss, failing creation).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/ref_counted.h"
#include "tests/support/memory_resources.h"

namespace lftest {

// One drawing call with copies of the data it was given.
struct TraceDraw {
    std::string method;
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    DWORD vertexShader;  // the FVF code or shader handle in force
    UINT stride;
    std::vector<BYTE> vertices;  // the vertices the call reads (UP calls only)
    std::vector<BYTE> indices;   // the indices (DrawIndexedPrimitiveUP only)
};

class TraceDevice final : public d3d8::RefCounted<IDirect3DDevice8> {
public:
    // Back buffer and auto depth-stencil surface of the given size.
    explicit TraceDevice(UINT width = 640, UINT height = 480,
                         D3DFORMAT backBufferFormat = D3DFMT_X8R8G8B8);
    ~TraceDevice() override;

    // --- What tests read ---
    const std::vector<std::string>& calls() const { return calls_; }
    // The lines whose method name is `method` (the text before "(").
    std::vector<std::string> callsTo(const std::string& method) const;
    const std::vector<TraceDraw>& draws() const { return draws_; }
    void clearCalls();

    DWORD renderState(D3DRENDERSTATETYPE state) const;
    DWORD textureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const;
    IDirect3DBaseTexture8* texture(DWORD stage) const;
    D3DMATRIX transform(D3DTRANSFORMSTATETYPE state) const;
    DWORD vertexShader() const { return vertexShader_; }
    DWORD pixelShader() const { return pixelShader_; }
    IDirect3DSurface8* renderTarget() const { return renderTarget_; }
    IDirect3DSurface8* depthStencil() const { return depthStencil_; }
    MemorySurface* backBuffer() const { return backBuffer_; }
    const D3DVIEWPORT8& viewport() const { return viewport_; }
    int liveStateBlocks() const { return int(stateBlocks_.size()); }

    // --- What tests choose ---
    // TestCooperativeLevel returns this (D3D_OK by default).
    HRESULT cooperativeLevel = D3D_OK;
    // Reset returns this (D3D_OK by default); a successful Reset restores cooperativeLevel.
    HRESULT resetResult = D3D_OK;
    // Every Create* call returns this when it is a failure (D3D_OK by default).
    HRESULT createResult = D3D_OK;
    // SetRenderTarget with this colour surface fails with D3DERR_INVALIDCALL (none by
    // default) and changes nothing.
    IDirect3DSurface8* failingRenderTarget = nullptr;
    // Textures made while this holds have no surfaces: GetSurfaceLevel fails on them.
    bool texturesWithoutSurfaces = false;
    // Caps returned by GetDeviceCaps; a capable HAL device by default.
    D3DCAPS8 caps{};

    // --- IDirect3DDevice8 ---
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT GetDirect3D(IDirect3D8** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentParams) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface8** backBuffer) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multiSample, BOOL lockable,
                               IDirect3DSurface8** surface) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override;
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                               IDirect3DSurface8** surface) override;
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                      IDirect3DSurface8* destination, const POINT* destPoints) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture8* source,
                          IDirect3DBaseTexture8* destination) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget,
                            IDirect3DSurface8* depthStencil) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(DWORD* token) override;
    HRESULT ApplyStateBlock(DWORD token) override;
    HRESULT CaptureStateBlock(DWORD token) override;
    HRESULT DeleteStateBlock(DWORD token) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                 DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(DWORD* passCount) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                            UINT vertexStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT vertexCount,
                                   UINT primitiveCount, const void* indexData,
                                   D3DFORMAT indexFormat, const void* vertexData,
                                   UINT vertexStride) override;
    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                               DWORD usage) override;
    HRESULT SetVertexShader(DWORD handle) override;
    HRESULT GetVertexShader(DWORD* handle) override;
    HRESULT DeleteVertexShader(DWORD handle) override;
    HRESULT SetVertexShaderConstant(DWORD firstRegister, const void* data,
                                    DWORD registerCount) override;
    HRESULT GetVertexShaderConstant(DWORD firstRegister, void* data, DWORD registerCount) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) override;
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
    HRESULT SetPixelShader(DWORD handle) override;
    HRESULT GetPixelShader(DWORD* handle) override;
    HRESULT DeletePixelShader(DWORD handle) override;
    HRESULT SetPixelShaderConstant(DWORD firstRegister, const void* data,
                                   DWORD registerCount) override;
    HRESULT GetPixelShaderConstant(DWORD firstRegister, void* data, DWORD registerCount) override;

private:
    void record(std::string line);
    // Applies a Set* call now, or adds it to the state block being recorded.
    void setState(std::function<void()> apply);
    std::string nextName(const char* kind);
    template <class T>
    HRESULT handOut(T* object, T** out);
    void setTarget(IDirect3DSurface8*& slot, IDirect3DSurface8* surface);
    void setHeld(IUnknown*& slot, IUnknown* object);

    std::vector<std::string> calls_;
    std::vector<TraceDraw> draws_;
    int nextId_ = 1;

    MemorySurface* backBuffer_ = nullptr;
    MemorySurface* autoDepth_ = nullptr;
    IDirect3DSurface8* renderTarget_ = nullptr;
    IDirect3DSurface8* depthStencil_ = nullptr;
    D3DVIEWPORT8 viewport_{};

    std::map<DWORD, DWORD> renderStates_;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates_;
    std::map<DWORD, IUnknown*> textures_;
    std::map<DWORD, D3DMATRIX> transforms_;
    std::map<DWORD, D3DLIGHT8> lights_;
    std::map<DWORD, BOOL> lightEnabled_;
    D3DMATERIAL8 material_{};
    DWORD vertexShader_ = 0;
    DWORD pixelShader_ = 0;
    std::map<DWORD, std::vector<float>> vertexConstants_;
    std::map<DWORD, std::vector<float>> pixelConstants_;
    std::map<UINT, std::pair<IUnknown*, UINT>> streams_;
    IUnknown* indices_ = nullptr;
    UINT baseVertexIndex_ = 0;

    // A recorded block replays its Set* calls and holds a reference on every resource they
    // name, so a replay never points at a released object.
    struct StateBlock {
        std::vector<std::function<void()>> calls;
        std::vector<IUnknown*> held;
    };
    void holdForBlock(IUnknown* object);
    static void releaseHeld(StateBlock& block);

    bool recordingBlock_ = false;
    StateBlock recording_;
    std::map<DWORD, StateBlock> stateBlocks_;
    DWORD nextStateBlock_ = 1;
    DWORD nextVertexShader_ = 1;
    DWORD nextPixelShader_ = 1;
};

}  // namespace lftest
