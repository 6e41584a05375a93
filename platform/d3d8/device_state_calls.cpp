// The device's Set*/Get* state calls and state blocks. Between BeginStateBlock and
// EndStateBlock a Set* call goes into the block being recorded and leaves the device as it
// was, as Direct3D 8 records state blocks.
#include <algorithm>
#include <cstring>

#include "platform/d3d8/buffer.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/texture.h"

namespace d3d8 {
namespace {

// Takes a reference on the new object before releasing the old one. Setting the object a slot
// already holds therefore never drops its count to zero in between. Either pointer may be null.
template <class T>
void hold(T*& slot, T* object)
{
    if (object)
        object->AddRef();
    if (slot)
        slot->Release();
    slot = object;
}

}  // namespace

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    // The slot is checked before the recording test, so a state block never records a transform
    // type with no slot. Recording stores the state type itself, not the slot.
    const DWORD slot = transformSlot(state);
    if (!matrix || slot == kTransformSlots)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->transform(state, *matrix);
        return D3D_OK;
    }
    state_.transforms[slot] = *matrix;
    // A new matrix changes no dirty bit; only uniformSerial_ counts the change.
    ++uniformSerial_;
    return D3D_OK;
}

// Uses the same slot mapping as SetTransform, so an unknown type fails here too.
HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    const DWORD slot = transformSlot(state);
    if (!matrix || slot == kTransformSlots)
        return D3DERR_INVALIDCALL;
    *matrix = state_.transforms[slot];
    return D3D_OK;
}

// The viewport must lie inside the render target and have a depth range within 0..1.
HRESULT Device::SetViewport(const D3DVIEWPORT8* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& target = renderTarget_->desc();
    const D3DVIEWPORT8& v = *viewport;
    // Checking v.X > target.Width first keeps the unsigned target.Width - v.X from wrapping. With
    // a 640-wide target, X 600 and Width 50 is refused because 50 > 40. The negated comparisons
    // also refuse NaN depths. The check uses the current render target even while recording.
    if (v.Width == 0 || v.Height == 0 || v.X > target.Width || v.Y > target.Height ||
        v.Width > target.Width - v.X || v.Height > target.Height - v.Y || !(v.MinZ >= 0.0f) ||
        !(v.MaxZ <= 1.0f) || v.MinZ > v.MaxZ)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->viewport(v);
        return D3D_OK;
    }
    state_.viewport = v;
    dirty_ |= kDirtyViewport;
    ++uniformSerial_;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->material(*material);
        return D3D_OK;
    }
    state_.material = *material;
    ++uniformSerial_;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light)
{
    // Only light types from point through directional are accepted; any other type fails before
    // recording.
    if (!light || index >= kMaxLights || light->Type < D3DLIGHT_POINT ||
        light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->light(index, *light);
        return D3D_OK;
    }
    // Only a change of light type marks the program dirty. A new colour or position for a light of
    // the same type only bumps uniformSerial_.
    if (state_.lights[index].light.Type != light->Type)
        dirty_ |= kDirtyProgram;
    state_.lights[index].light = *light;
    state_.lights[index].set = true;
    ++uniformSerial_;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light)
{
    // Fails for a slot that neither SetLight nor LightEnable has filled, even though the array
    // entry exists.
    if (!light || index >= kMaxLights || !state_.lights[index].set)
        return D3DERR_INVALIDCALL;
    *light = state_.lights[index].light;
    return D3D_OK;
}

// Enabling a light that was never set gives it the default directional light.
HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    if (index >= kMaxLights)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->lightEnable(index, enable);
        return D3D_OK;
    }
    LightSlot& slot = state_.lights[index];
    // After this the slot counts as set, so GetLight and GetLightEnable succeed for it.
    if (!slot.set) {
        slot.light = D3DLIGHT8{};
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.Direction = {0.0f, 0.0f, 1.0f};
        slot.set = true;
    }
    // The program is marked dirty only when the enabled flag actually flips. Re-enabling an
    // enabled light only bumps the serial.
    if (slot.enabled != (enable != FALSE))
        dirty_ |= kDirtyProgram;
    slot.enabled = enable != FALSE;
    ++uniformSerial_;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable)
{
    if (!enable || index >= kMaxLights || !state_.lights[index].set)
        return D3DERR_INVALIDCALL;
    *enable = state_.lights[index].enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (DWORD(state) >= D3DRS_COUNT)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->renderState(state, value);
        return D3D_OK;
    }
    // A redundant set returns before renderStateChanged, so repeating a value costs no dirty bits.
    // While recording, even an unchanged value is recorded.
    if (state_.renderStates[state] == value)
        return D3D_OK;
    state_.renderStates[state] = value;
    renderStateChanged(state);
    return D3D_OK;
}

void Device::renderStateChanged(D3DRENDERSTATETYPE state)
{
    // Sorts states by what must be redone: blend, depth/stencil or raster setup through dirty_
    // bits, the program through kDirtyProgram, and uniform values through uniformSerial_.
    switch (state) {
    case D3DRS_ALPHABLENDENABLE: case D3DRS_SRCBLEND: case D3DRS_DESTBLEND: case D3DRS_BLENDOP:
        dirty_ |= kDirtyBlend;
        break;
    // Both shape the program as well: no colour written, or an alpha test every pixel
    // passes, leaves parts of it out.
    case D3DRS_COLORWRITEENABLE:
        dirty_ |= kDirtyBlend | kDirtyProgram;
        break;
    case D3DRS_ALPHAREF:
        dirty_ |= kDirtyProgram;
        ++uniformSerial_;
        break;
    case D3DRS_ZENABLE: case D3DRS_ZWRITEENABLE: case D3DRS_ZFUNC: case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC: case D3DRS_STENCILREF: case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
        dirty_ |= kDirtyDepthStencil;
        break;
    case D3DRS_CULLMODE: case D3DRS_FILLMODE: case D3DRS_MULTISAMPLEANTIALIAS:
        dirty_ |= kDirtyRaster;
        break;
    case D3DRS_ALPHATESTENABLE: case D3DRS_ALPHAFUNC: case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE: case D3DRS_FOGVERTEXMODE: case D3DRS_SPECULARENABLE:
    case D3DRS_SHADEMODE: case D3DRS_LIGHTING: case D3DRS_COLORVERTEX: case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS: case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: case D3DRS_VERTEXBLEND: case D3DRS_RANGEFOGENABLE:
    case D3DRS_POINTSCALEENABLE:
        dirty_ |= kDirtyProgram;
        break;
    case D3DRS_TEXTUREFACTOR: case D3DRS_FOGCOLOR: case D3DRS_FOGSTART:
    case D3DRS_FOGEND: case D3DRS_FOGDENSITY: case D3DRS_AMBIENT: case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN: case D3DRS_POINTSIZE_MAX: case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B: case D3DRS_POINTSCALE_C:
        ++uniformSerial_;
        break;
    default:
        // POINTSPRITEENABLE is looked at by each draw of points; the rest are states of the
        // transformed pipeline, or accepted and ignored (dithering...).
        break;
    }
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || DWORD(state) >= D3DRS_COUNT)
        return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return D3D_OK;
}

HRESULT Device::BeginStateBlock()
{
    // Recording does not nest. A non-null recording_ is the flag every Set* call tests.
    if (recording_)
        return D3DERR_INVALIDCALL;
    recording_ = std::make_unique<StateBlock>();
    return D3D_OK;
}

HRESULT Device::EndStateBlock(DWORD* token)
{
    // A null token fails and leaves recording on. Moving recording_ out resets it to null, which
    // ends recording. Tokens come from a counter, so each block gets a new one.
    if (!recording_ || !token)
        return D3DERR_INVALIDCALL;
    *token = nextStateBlock_++;
    stateBlocks_[*token] = std::move(recording_);
    return D3D_OK;
}

HRESULT Device::ApplyStateBlock(DWORD token)
{
    const auto found = stateBlocks_.find(token);
    // Applying or capturing is refused while a block is being recorded, as is an unknown token.
    if (recording_ || found == stateBlocks_.end())
        return D3DERR_INVALIDCALL;
    found->second->apply(*this);
    return D3D_OK;
}

HRESULT Device::CaptureStateBlock(DWORD token)
{
    const auto found = stateBlocks_.find(token);
    if (recording_ || found == stateBlocks_.end())
        return D3DERR_INVALIDCALL;
    found->second->capture(*this);
    return D3D_OK;
}

HRESULT Device::DeleteStateBlock(DWORD token)
{
    // erase returns 0 for an unknown token, which turns into D3DERR_INVALIDCALL.
    if (recording_ || !stateBlocks_.erase(token))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture)
{
    if (!texture || stage >= kStageCount)
        return D3DERR_INVALIDCALL;
    *texture = state_.textures[stage];
    // The caller receives its own reference and must release it. A null slot returns null with
    // D3D_OK.
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

// Only textures this layer made can be bound (or null).
HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    // A null result from glTextureOf marks a texture this layer did not create.
    if (stage >= kStageCount || (texture && !glTextureOf(texture)))
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->texture(stage, texture);
        return D3D_OK;
    }
    // Rebinding the same texture returns early, so the reference counts and dirty bits stay as
    // they were.
    if (state_.textures[stage] == texture)
        return D3D_OK;
    hold(state_.textures[stage], texture);
    // One bit per stage; kStageCount is 8, so the bits fit.
    dirtyTextures_ |= 1u << stage;
    // The program and this stage's sampler are redone only when textureKind(stage) differs from
    // boundKinds_[stage]. A texture of the same kind only marks the texture bit.
    if (textureKind(stage) != boundKinds_[stage]) {
        dirty_ |= kDirtyProgram;
        dirtySamplers_ |= 1u << stage;
    }
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (!value || stage >= kStageCount || DWORD(type) >= D3DTSS_COUNT)
        return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= kStageCount || DWORD(type) >= D3DTSS_COUNT)
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->stageState(stage, type, value);
        return D3D_OK;
    }
    if (state_.stageStates[stage][type] == value)
        return D3D_OK;
    state_.stageStates[stage][type] = value;
    stageStateChanged(stage, type);
    return D3D_OK;
}

void Device::stageStateChanged(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
{
    // Sampler settings mark only this stage's sampler bit, and bump-environment values only bump
    // uniformSerial_. Every other stage state, including operations, arguments and TEXCOORDINDEX,
    // marks the program dirty.
    switch (type) {
    case D3DTSS_ADDRESSU: case D3DTSS_ADDRESSV: case D3DTSS_ADDRESSW: case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER: case D3DTSS_MINFILTER: case D3DTSS_MIPFILTER:
    case D3DTSS_MIPMAPLODBIAS: case D3DTSS_MAXMIPLEVEL: case D3DTSS_MAXANISOTROPY:
        dirtySamplers_ |= 1u << stage;
        break;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
        // Also a sampler setting: projected stages filter isotropically.
        dirtySamplers_ |= 1u << stage;
        dirty_ |= kDirtyProgram;
        break;
    case D3DTSS_BUMPENVMAT00: case D3DTSS_BUMPENVMAT01: case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11: case D3DTSS_BUMPENVLSCALE: case D3DTSS_BUMPENVLOFFSET:
        ++uniformSerial_;
        break;
    default:
        dirty_ |= kDirtyProgram;
        break;
    }
}

// Reports whether the current stage setup can be drawn in one pass: every operation and
// argument of the enabled stages must be one this layer implements.
HRESULT Device::ValidateDevice(DWORD* passCount)
{
    // The count is written before any check, so it is 1 even when an error code is returned.
    if (passCount)
        *passCount = 1;
    for (DWORD s = 0; s < kStageCount; ++s) {
        const auto& ts = state_.stageStates[s];
        const DWORD colorOp = ts[D3DTSS_COLOROP];
        // The first disabled colour operation ends the chain; later stages are not checked.
        if (colorOp == D3DTOP_DISABLE)
            break;
        // Operation op is tested against bit op - 1 of TextureOpCaps. For example, D3DTOP_MODULATE
        // (4) needs bit 3.
        const auto opSupported = [this](DWORD op) {
            return op >= D3DTOP_DISABLE && op <= D3DTOP_LERP &&
                   (caps_.TextureOpCaps & (1u << (op - 1)));
        };
        // The argument selector may be at most D3DTA_TEMP, and no other flag than complement or
        // alpha-replicate may be set.
        const auto argSupported = [](DWORD arg) {
            return (arg & D3DTA_SELECTMASK) <= D3DTA_TEMP &&
                   (arg & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0;
        };
        if (!opSupported(colorOp))
            return D3DERR_UNSUPPORTEDCOLOROPERATION;
        const DWORD alphaOp = ts[D3DTSS_ALPHAOP];
        // These colour-only operations pass opSupported but are refused when used as the alpha
        // operation.
        const bool colourOnly = alphaOp >= D3DTOP_MODULATEALPHA_ADDCOLOR &&
                                alphaOp <= D3DTOP_BUMPENVMAPLUMINANCE;
        if (!opSupported(alphaOp) || colourOnly)
            return D3DERR_UNSUPPORTEDALPHAOPERATION;
        for (auto arg : {D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2})
            if (!argSupported(ts[arg]))
                return D3DERR_UNSUPPORTEDCOLORARG;
        for (auto arg : {D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2})
            if (!argSupported(ts[arg]))
                return D3DERR_UNSUPPORTEDALPHAARG;
        // Any value past anisotropic for magnification or minification, or past linear for
        // mipmaps, is refused.
        const DWORD mag = ts[D3DTSS_MAGFILTER], min = ts[D3DTSS_MINFILTER];
        if (mag > D3DTEXF_ANISOTROPIC || min > D3DTEXF_ANISOTROPIC ||
            ts[D3DTSS_MIPFILTER] > D3DTEXF_LINEAR)
            return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    }
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    // The dynamic_cast refuses vertex buffers of another implementation. The stride is stored as
    // given, including 0.
    if (stream >= kMaxStreams || (buffer && !dynamic_cast<VertexBuffer*>(buffer)))
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->streamSource(stream, buffer, stride);
        return D3D_OK;
    }
    // No early return for the same buffer is needed, because hold's AddRef-before-Release order
    // keeps it alive.
    hold(state_.streams[stream].buffer, buffer);
    state_.streams[stream].stride = stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride)
{
    if (!buffer || !stride || stream >= kMaxStreams)
        return D3DERR_INVALIDCALL;
    *buffer = state_.streams[stream].buffer;
    *stride = state_.streams[stream].stride;
    // The caller receives its own reference to the buffer and must release it.
    if (*buffer)
        (*buffer)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex)
{
    // As with stream sources, only this layer's index buffers are accepted. The base vertex index
    // is stored unchecked.
    if (buffer && !dynamic_cast<IndexBuffer*>(buffer))
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->indices(buffer, baseVertexIndex);
        return D3D_OK;
    }
    hold(state_.indices, buffer);
    state_.baseVertexIndex = baseVertexIndex;
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex)
{
    if (!buffer || !baseVertexIndex)
        return D3DERR_INVALIDCALL;
    *buffer = state_.indices;
    *baseVertexIndex = state_.baseVertexIndex;
    // The caller receives its own reference to the index buffer and must release it.
    if (*buffer)
        (*buffer)->AddRef();
    return D3D_OK;
}

}  // namespace d3d8
