#pragma once
// IDirect3DDevice8 on OpenGL 3.3 core. The device owns the GL context (shared with its
// resources), an off-screen back buffer and auto depth-stencil surface, the device state, the
// state blocks and the generated fixed-function programs. Set* calls only record state and
// mark it dirty; a draw or clear applies what changed. Every surface is kept in Direct3D
// orientation (row 0 at the start of GL memory); Present flips once while scaling the back
// buffer onto the window.
//
// Vertices of any FVF code are drawn through generated fixed-function programs: pre-transformed
// (D3DFVF_XYZRHW) ones as given, the others transformed, blended, lit and fogged. Vertex
// shaders 1.1 and pixel shaders 1.1-1.4 are translated to GLSL; a program joins a vertex half
// (fixed function or vertex shader) and a fragment half (fixed function or pixel shader).
//
// Shader handles: SetVertexShader takes an FVF code or a handle. FVF codes never set bit 0
// (D3DFVF_RESERVED0), so every shader handle is odd: (serial << 1) | 1, the serial counting
// vertex and pixel shaders together and never reused, so a stale handle is refused.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "platform/d3d8/device_state.h"
#include "platform/d3d8/ffp_shader_gen.h"
#include "platform/d3d8/frame_stats.h"
#include "platform/d3d8/fvf_layout.h"
#include "platform/d3d8/gl_context.h"
#include "platform/d3d8/program_cache.h"
#include "platform/d3d8/ref_counted.h"
#include "platform/d3d8/state_block.h"
#include "platform/d3d8/shader_tokens.h"
#include "platform/d3d8/surface.h"
#include "platform/d3d8/vertex_declaration.h"

namespace d3d8 {

// The run-time switches the device reads from the environment when it is created.
struct DeviceOptions {
    std::string captureDirectory;  // LUMENFORGE_CAPTURE: save each presented frame here
    unsigned maxFrames = 0;        // LUMENFORGE_MAX_FRAMES: close the window after this many
    unsigned loseEvery = 0;        // LUMENFORGE_LOSE_DEVICE_EVERY: lose the device every N frames
    bool frameStats = false;       // LUMENFORGE_FRAME_STATS: report fragments and draws per frame
    std::string frameLog;          // LUMENFORGE_FRAME_LOG: also one line per frame to this file
    // LUMENFORGE_SIZE=WxH: the back buffer takes this size whatever mode was chosen (0: the
    // mode's), so a capture renders at the size it asks, also below the settings dialog's
    // smallest mode.
    UINT width = 0, height = 0;

    static DeviceOptions fromEnvironment();
};

// LUMENFORGE_SIZE as width and height (each 1 to 8192), or nothing when unset or malformed.
std::optional<std::pair<UINT, UINT>> sizeFromEnvironment();

class Device final : public RefCounted<IDirect3DDevice8> {
public:
    // Null result with the failure code in `result` when the parameters or GL refuse.
    static Device* create(IDirect3D8* d3d, const D3DCAPS8& caps,
                          const D3DDEVICE_CREATION_PARAMETERS& creation, HWND window,
                          D3DPRESENT_PARAMETERS& params, HRESULT& result);
    ~Device() override;

    // Compiled fixed-function programs so far (tests check the cache).
    std::size_t programCount() const { return programs_.size(); }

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
    struct VertexShaderObject {
        shader::Program program;
        shader::VertexDeclaration declaration;
        // Declarations reading several streams draw from vertices gathered into this layout.
        std::optional<shader::VertexDeclaration> packed;

        const shader::VertexDeclaration& drawLayout() const
        {
            return packed ? *packed : declaration;
        }
    };
    struct PixelShaderObject {
        shader::Program program;
    };

    // What changed since the last draw; applied by flush().
    enum Dirty : unsigned {
        kDirtyProgram = 1u << 0,
        kDirtyBlend = 1u << 1,
        kDirtyDepthStencil = 1u << 2,
        kDirtyRaster = 1u << 3,
        kDirtyViewport = 1u << 4,
        kDirtyFramebuffer = 1u << 5,
        kDirtyAll = 0x3F,
    };

    Device(std::shared_ptr<GlContext> gl, IDirect3D8* d3d, const D3DCAPS8& caps,
           const D3DDEVICE_CREATION_PARAMETERS& creation, HWND window, DeviceOptions options);
    bool createImplicitSurfaces(const D3DPRESENT_PARAMETERS& params);
    void releaseImplicitSurfaces();
    void releaseBindings();
    void resetState();
    void lose();
    void renderStateChanged(D3DRENDERSTATETYPE state);
    void stageStateChanged(DWORD stage, D3DTEXTURESTAGESTATETYPE type);

    // Applies dirty state for a draw of this vertex format (of point sprites or not); false
    // when nothing can be drawn.
    bool flush(DWORD fvf, bool pointSprites);
    void applyFramebuffer();
    void applyBlend();
    void applyDepthStencil();
    void applyRaster();
    void applyViewport();
    void applySampler(DWORD stage);
    void bindTextures();
    void useProgram(const ProgramKey& key);
    std::optional<ProgramSource> programSource(const ProgramKey& key) const;
    void uploadUniforms(GlProgram& program);
    void uploadTransforms(GlProgram& program);
    void uploadLighting(GlProgram& program);
    TextureKind textureKind(DWORD stage) const;

    // Checks that every index lies in [minVertexIndex, minVertexIndex + vertexCount), then draws.
    HRESULT drawIndexed(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT vertexCount,
                        UINT primitiveCount, const BYTE* indices, UINT indexSize,
                        const BYTE* vertices, UINT stride);
    // The bound vertex shader when it reads more streams than stream 0.
    const VertexShaderObject* multiStreamShader() const;
    // Gathers vertices [first, first + count) of every stream the shader reads into
    // gathered_, in its packed layout; false when a stream is missing, short or too narrow.
    bool gatherStreams(const VertexShaderObject& shader, UINT first, UINT count);
    // Streams vertices (and indices) to GL and draws them.
    HRESULT drawVertices(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* vertices,
                         UINT vertexBytes, UINT stride, const BYTE* indices, UINT indexSize);
    // `base`: the byte offset of the draw's first vertex in the stream (0 with base vertices).
    void setVertexLayout(DWORD fvf, UINT stride, std::size_t base);
    // Whether the render target keeps its alpha at 1 (keepsOpaqueAlpha).
    bool opaqueTarget() const;
    void setShaderLayout(const shader::VertexDeclaration& declaration, UINT stride,
                         std::size_t base);

    // The pixel shader object a handle names; null for 0 and unknown handles.
    const PixelShaderObject* pixelShaderObject(DWORD handle) const;
    // The vertex shader object a handle names; null for FVF codes and unknown handles.
    const VertexShaderObject* vertexShaderObject(DWORD handle) const;
    DWORD newShaderHandle() { return (nextShaderSerial_++ << 1) | 1; }
    void vertexConstantsChanged(DWORD first, DWORD end);

    // The back buffer onto the window; without a display nobody can see the window, so
    // only the drawing so far is sent on (captures read the back buffer, not the window).
    void presentToWindow();
    void readBackBuffer();
    void captureFrame();

    std::shared_ptr<GlContext> gl_;
    IDirect3D8* d3d_;
    D3DCAPS8 caps_;
    D3DDEVICE_CREATION_PARAMETERS creation_;
    HWND window_;
    DeviceOptions options_;
    const bool windowShown_;  // false under the headless video drivers
    std::unique_ptr<FrameStats> frameStats_;  // with options_.frameStats only
    D3DPRESENT_PARAMETERS params_{};

    Surface* backBuffer_ = nullptr;
    Surface* autoDepth_ = nullptr;
    Surface* renderTarget_ = nullptr;
    Surface* depthStencil_ = nullptr;
    GLuint drawFramebuffer_ = 0;
    GLuint readFramebuffer_ = 0;
    GLuint resolveTexture_ = 0;  // single-sample copy of a multisampled back buffer

    DeviceState state_;
    unsigned dirty_ = kDirtyAll;
    unsigned dirtySamplers_ = 0xFF;
    unsigned dirtyTextures_ = 0xFF;
    std::uint64_t uniformSerial_ = 1;
    // Vertex shader constants: a serial that moves on every change, and the registers
    // [constantsLow_, constantsHigh_) changed since serial constantsRangeSerial_, so the bound
    // program, when it has every change before that, receives only those.
    std::uint64_t vertexConstantSerial_ = 1;
    std::uint64_t constantsRangeSerial_ = 1;
    DWORD constantsLow_ = 0;
    DWORD constantsHigh_ = kVertexShaderConstants;
    std::uint64_t pixelConstantSerial_ = 1;  // moves on every pixel shader constant change
    ProgramCache programs_;
    GlProgram* program_ = nullptr;
    std::map<DWORD, VertexShaderObject> vertexShaders_;
    std::map<DWORD, PixelShaderObject> pixelShaders_;
    DWORD nextShaderSerial_ = 1;
    std::array<GLuint, kStageCount> samplers_{};
    std::array<TextureKind, kStageCount> boundKinds_{};
    bool spriteProgram_ = false;  // the program in use textures point sprites

    // Streaming buffers for vertices and indices, refilled from the start when full.
    static constexpr std::size_t kStreamBytes = 4u << 20;
    GLuint vertexArray_ = 0;
    GLuint vertexStream_ = 0;
    GLuint indexStream_ = 0;
    std::size_t vertexStreamOffset_ = 0;
    std::size_t indexStreamOffset_ = 0;
    std::vector<BYTE> gathered_;  // vertices of a multi-stream draw, packed
    DWORD layoutFvf_ = 0;  // FVF code or vertex shader handle of the attribute layout
    UINT layoutStride_ = 0;
    std::size_t layoutBase_ = 0;

    std::unique_ptr<StateBlock> recording_;
    std::map<DWORD, std::unique_ptr<StateBlock>> stateBlocks_;
    DWORD nextStateBlock_ = 1;

    bool lost_ = false;
    bool lossReported_ = false;
    bool minimized_ = false;
    int minimizeListener_ = 0;
    unsigned presentedFrames_ = 0;
    std::vector<unsigned char> framePixels_;  // the last frame read back for a capture
    bool inScene_ = false;
    // A scene was begun since the last Present.
    bool sceneSincePresent_ = false;
};

}  // namespace d3d8
