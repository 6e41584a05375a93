// Drawing: applying the recorded state to OpenGL, streaming vertices, Clear.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/d3d8/buffer.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/format_info.h"
#include "platform/d3d8/matrix_math.h"
#include "platform/d3d8/pixel_shader_translator.h"
#include "platform/d3d8/texture.h"
#include "platform/d3d8/vertex_shader_translator.h"

namespace d3d8 {
namespace {

// Translates the device's recorded Direct3D 8 state into OpenGL calls, then issues draws and
// clears. Each draw entry point validates its buffers or user pointers, and a multi-stream shader
// draw first gathers its streams into one packed array; every draw path ends in drawVertices,
// which calls flush before touching the stream buffers. flush applies only the state groups
// flagged in dirty_, the stages flagged in dirtySamplers_ and dirtyTextures_, picks a program from
// a ProgramKey, and uploads uniforms, skipping groups whose serials already match the device's.
// Vertices and indices are appended to streaming buffers whose write offsets persist between
// draws, and the attribute layout is rebuilt only when stride, vertex format or base offset
// change.
GLenum blendFactor(DWORD blend)
{
    // Unlisted values, D3DBLEND_ONE and the BOTH* factors among them, fall through to GL_ONE;
    // applyBlend replaces the BOTH* results itself.
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum blendEquation(DWORD op)
{
    // Anything but the four listed operations, D3DBLENDOP_ADD included, blends additively.
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum compareFunc(DWORD func)
{
    // Unknown functions and D3DCMP_ALWAYS alike pass every fragment.
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum stencilOp(DWORD op)
{
    // Direct3D's saturating INCRSAT/DECRSAT are GL's clamping INCR/DECR, while its plain INCR/DECR
    // wrap; unknown operations keep the stored value.
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum primitiveMode(D3DPRIMITIVETYPE type)
{
    // Unlisted types, D3DPT_TRIANGLELIST among them, draw as separate triangles.
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// D3DCOLOR packs alpha in the top byte, then red, green, blue; e.g. 0x80FF0000 gives (1, 0, 0,
// 128/255 ≈ 0.502).
void colourOf(D3DCOLOR c, float out[4])
{
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    // No mask is needed here: shifting the 32-bit value right by 24 leaves only the alpha byte.
    out[3] = float(c >> 24) / 255.0f;
}

}  // namespace

// Classifies the texture at a stage for sampler setup and the program key: nothing bound, a cube
// map, a depth format sampled as a shadow map, or an ordinary texture.
TextureKind Device::textureKind(DWORD stage) const
{
    const GlTexture* texture = glTextureOf(state_.textures[stage]);
    if (!texture)
        return TextureKind::None;
    if (texture->glTarget() == GL_TEXTURE_CUBE_MAP)
        return TextureKind::Cube;
    const FormatInfo info = formatInfo(texture->format());
    // A 2-byte depth block is Shadow16; any other depth block size counts as Shadow24.
    if (info.depth)
        return info.bytesPerBlock == 2 ? TextureKind::Shadow16 : TextureKind::Shadow24;
    return TextureKind::Flat;
}

void Device::applyFramebuffer()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    renderTarget_->attach(GL_COLOR_ATTACHMENT0);
    // The combined slot is emptied first, which detaches both depth and stencil, so an earlier
    // surface does not stay attached when there is now no depth surface or the new one goes only
    // to GL_DEPTH_ATTACHMENT.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depthStencil_) {
        // Formats with stencil bits attach at both points at once; depth-only formats at the depth
        // point alone.
        const bool stencil = formatInfo(depthStencil_->desc().Format).stencil;
        depthStencil_->attach(stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
    }
    if (gl_->api != GlApi::Desktop33)
        dirty_ |= kDirtyBlend;  // the target's alpha mask (keepsOpaqueAlpha) may have changed
}

// True only when the render target is backed by a texture level and keepsOpaqueAlpha accepts its
// format; applyBlend then drops alpha writes and Clear forces the clear alpha to 1.
bool Device::opaqueTarget() const
{
    return renderTarget_->textureLevel() &&
           keepsOpaqueAlpha(gl_->api, renderTarget_->desc().Format);
}

void Device::applyBlend()
{
    const auto& rs = state_.renderStates;
    // With blending off only GL_BLEND changes; the factors and equation stay as last set.
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        GLenum src = blendFactor(rs[D3DRS_SRCBLEND]);
        GLenum dst = blendFactor(rs[D3DRS_DESTBLEND]);
        // The BOTH* factors set the source factor and override the destination factor.
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        // glBlendFunc sets the colour and alpha factors alike, so both use the same pair.
        glBlendFunc(src, dst);
        glBlendEquation(blendEquation(rs[D3DRS_BLENDOP]));
    } else {
        glDisable(GL_BLEND);
    }
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    // On an opaque target alpha writes are dropped even when the mask allows them, so the alpha of
    // 1 that Clear writes there survives drawing.
    const bool alpha = (mask & D3DCOLORWRITEENABLE_ALPHA) && !opaqueTarget();
    // The masked bits pass as nonzero GLboolean values, which GL reads as true.
    glColorMask(mask & D3DCOLORWRITEENABLE_RED, mask & D3DCOLORWRITEENABLE_GREEN,
                mask & D3DCOLORWRITEENABLE_BLUE, alpha);
}

void Device::applyDepthStencil()
{
    const auto& rs = state_.renderStates;
    // Without a depth surface there is nothing to test against, as in Direct3D.
    if (rs[D3DRS_ZENABLE] != D3DZB_FALSE && depthStencil_) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(compareFunc(rs[D3DRS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Depth writes follow ZWRITEENABLE regardless of the test, but GL stores no depth while its
    // depth test is disabled, so without a depth surface nothing is written.
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (rs[D3DRS_STENCILENABLE] && depthStencil_) {
        glEnable(GL_STENCIL_TEST);
        // The reference is cut to 8 bits, e.g. 0x1FF becomes 255; the masks pass whole and GL
        // applies only the stencil buffer's bits.
        glStencilFunc(compareFunc(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF] & 0xFF),
                      rs[D3DRS_STENCILMASK]);
        // GL's argument order is stencil fail, depth fail, both pass, matching STENCILFAIL,
        // STENCILZFAIL, STENCILPASS.
        glStencilOp(stencilOp(rs[D3DRS_STENCILFAIL]), stencilOp(rs[D3DRS_STENCILZFAIL]),
                    stencilOp(rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
}

// Surfaces hold rows top-down in GL memory, which mirrors y: a triangle clockwise on a
// Direct3D screen is counter-clockwise to GL.
void Device::applyRaster()
{
    const auto& rs = state_.renderStates;
    // D3DCULL_CW removes triangles clockwise on screen, which GL sees as counter-clockwise, so
    // with CCW front faces it culls the front; D3DCULL_CCW culls the back; any other value
    // disables culling.
    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_FRONT);
        break;
    case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    setFillMode(gl_->api, rs[D3DRS_FILLMODE]);
    setMultisample(gl_->api, rs[D3DRS_MULTISAMPLEANTIALIAS] != 0);
}

void Device::applyViewport()
{
    const D3DVIEWPORT8& v = state_.viewport;
    // With rows stored top-down, Direct3D's top-left X and Y go to GL without a flip; MinZ and
    // MaxZ are applied instead through the depthRange uniform in uploadUniforms.
    glViewport(GLint(v.X), GLint(v.Y), GLsizei(v.Width), GLsizei(v.Height));
    // Pre-transformed z is the stored depth as given.
    setDepthRange(gl_->api, 0.0f, 1.0f);
}

void Device::applySampler(DWORD stage)
{
    const auto& ts = state_.stageStates[stage];
    // Each stage has its own sampler object, and a bound sampler's parameters take precedence over
    // the texture's own.
    const GLuint sampler = samplers_[stage];
    const GlApi api = gl_->api;
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, addressMode(api, ts[D3DTSS_ADDRESSU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, addressMode(api, ts[D3DTSS_ADDRESSV]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, addressMode(api, ts[D3DTSS_ADDRESSW]));
    float border[4];
    colourOf(ts[D3DTSS_BORDERCOLOR], border);
    setBorderColour(api, sampler, border);
    const DWORD mag = ts[D3DTSS_MAGFILTER], min = ts[D3DTSS_MINFILTER], mip = ts[D3DTSS_MIPFILTER];
    // Anisotropic counts as linear for choosing the mag and min filters; its degree is set
    // separately below.
    const bool magLinear = mag == D3DTEXF_LINEAR || mag == D3DTEXF_ANISOTROPIC;
    const bool minLinear = min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    // MIPFILTER NONE keeps a filter without mipmaps, POINT picks the nearest level, and LINEAR or
    // anything above blends two levels; e.g. MINFILTER LINEAR with MIPFILTER POINT gives
    // GL_LINEAR_MIPMAP_NEAREST.
    if (mip == D3DTEXF_POINT)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= D3DTEXF_LINEAR)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    // A projected lookup's derivatives grow without bound near its divisor's zero (beside
    // and behind a projector), and an anisotropic footprint with them: a software rasteriser
    // then spends minutes on one pixel. Projected stages filter isotropically.
    const bool projected = (ts[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) != 0;
    const bool anisotropic = !projected && (mag == D3DTEXF_ANISOTROPIC || min == D3DTEXF_ANISOTROPIC);
    // The clamp keeps the requested degree between 1 and the device's cap; e.g. MAXANISOTROPY 16
    // on a cap of 8 gives 8, and 0 gives 1.
    const float maxAnisotropy = anisotropic
        ? std::clamp(float(ts[D3DTSS_MAXANISOTROPY]), 1.0f, float(caps_.MaxAnisotropy)) : 1.0f;
    // When the caps report no anisotropy above 1 the parameter is never touched.
    if (caps_.MaxAnisotropy > 1)
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy);
    // Direct3D stores this stage state as a float's bits in a DWORD.
    setLodBias(api, sampler, asFloat(ts[D3DTSS_MIPMAPLODBIAS]));
    // MAXMIPLEVEL names the most detailed level used, so it becomes GL's minimum LOD; e.g. 2 skips
    // levels 0 and 1.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(ts[D3DTSS_MAXMIPLEVEL]));
    const TextureKind kind = textureKind(stage);
    const bool shadow = kind == TextureKind::Shadow16 || kind == TextureKind::Shadow24;
    // Depth textures compare the lookup's reference against the stored depth with LEQUAL instead
    // of returning depth; other kinds return plain texels.
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE,
                        shadow ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

void Device::bindTextures()
{
    for (DWORD stage = 0; stage < kStageCount; ++stage) {
        // Only stages flagged in dirtyTextures_ are rebound, and the whole mask is cleared after
        // the loop.
        if (!(dirtyTextures_ & (1u << stage)))
            continue;
        glActiveTexture(GL_TEXTURE0 + stage);
        const GlTexture* texture = glTextureOf(state_.textures[stage]);
        if (texture)
            glBindTexture(texture->glTarget(), texture->glName());
        else
            glBindTexture(GL_TEXTURE_2D, 0);
    }
    dirtyTextures_ = 0;
}

// Three serial checks avoid redundant uploads: vertex constants, pixel constants, and all
// remaining uniforms, each compared with the device's counter for that group.
void Device::uploadUniforms(GlProgram& program)
{
    // A negative location means the program has no vertex constant array.
    if (program.vertexConstants >= 0 && program.vertexConstantSerial != vertexConstantSerial_) {
        // By default every register goes up; a program that took the most recent upload needs only
        // [constantsLow_, constantsHigh_), e.g. low 4 and high 8 send four vec4s starting at
        // register 4.
        DWORD low = 0, high = kVertexShaderConstants;
        if (program.vertexConstantSerial >= constantsRangeSerial_)
            low = constantsLow_, high = constantsHigh_;
        // Registers past the array's active part have no location; the rest is ignored by GL.
        if (low < high && program.vertexConstantLocation[low] >= 0)
            glUniform4fv(program.vertexConstantLocation[low], GLsizei(high - low),
                         state_.vertexConstants[low].data());
        // The range resets to empty, low above high, so it covers only writes after this upload;
        // every other program now trails constantsRangeSerial_ and will take the full set.
        program.vertexConstantSerial = vertexConstantSerial_;
        constantsRangeSerial_ = vertexConstantSerial_;
        constantsLow_ = kVertexShaderConstants;
        constantsHigh_ = 0;
    }
    // Pixel constants have no range tracking; a stale program receives all of them.
    if (program.pixelConstants >= 0 && program.pixelConstantSerial != pixelConstantSerial_) {
        program.pixelConstantSerial = pixelConstantSerial_;
        glUniform4fv(program.pixelConstants, GLsizei(kPixelShaderConstants),
                     state_.pixelConstants[0].data());
    }
    // Everything below shares uniformSerial_, so any change to it re-sends viewport, texture
    // factor, alpha reference, fog, point, transform, lighting and bump uniforms together.
    if (program.uniformSerial == uniformSerial_)
        return;
    program.uniformSerial = uniformSerial_;
    const auto& rs = state_.renderStates;
    const D3DVIEWPORT8& v = state_.viewport;
    glUniform4f(program.viewport, float(v.X), float(v.Y), float(v.Width), float(v.Height));
    float colour[4];
    colourOf(rs[D3DRS_TEXTUREFACTOR], colour);
    glUniform4fv(program.textureFactor, 1, colour);
    // The alpha reference goes up in 0–255 units, not normalised.
    glUniform1f(program.alphaRef, float(rs[D3DRS_ALPHAREF] & 0xFF));
    colourOf(rs[D3DRS_FOGCOLOR], colour);
    glUniform4fv(program.fogColor, 1, colour);
    // Fog start, end and density are float render states held as DWORD bits.
    glUniform3f(program.fogParams, asFloat(rs[D3DRS_FOGSTART]), asFloat(rs[D3DRS_FOGEND]),
                asFloat(rs[D3DRS_FOGDENSITY]));
    glUniform2f(program.depthRange, v.MinZ, v.MaxZ);
    // Point sizes stay within POINTSIZE_MIN and POINTSIZE_MAX, which Direct3D bounds by the
    // device's MaxPointSize; a minimum above the maximum gives way to it.
    const float upper = std::min(asFloat(rs[D3DRS_POINTSIZE_MAX]), caps_.MaxPointSize);
    // E.g. POINTSIZE_MAX 64 on a device with MaxPointSize 16 gives an upper bound of 16, and a
    // POINTSIZE_MIN of 20 then drops to 16.
    glUniform3f(program.pointSize, asFloat(rs[D3DRS_POINTSIZE]),
                std::min(asFloat(rs[D3DRS_POINTSIZE_MIN]), upper), upper);
    // Optional groups are sent only when the program has the matching uniform; worldView stands
    // for all transform uniforms and material for all lighting ones.
    if (program.pointScale >= 0)
        glUniform3f(program.pointScale, asFloat(rs[D3DRS_POINTSCALE_A]),
                    asFloat(rs[D3DRS_POINTSCALE_B]), asFloat(rs[D3DRS_POINTSCALE_C]));
    if (program.worldView >= 0)
        uploadTransforms(program);
    if (program.material >= 0)
        uploadLighting(program);
    for (DWORD s = 0; s < kStageCount; ++s) {
        // Stages without a bump matrix uniform are skipped; bumpLuminance is set without its own
        // check whenever bumpMatrix exists.
        if (program.bumpMatrix[s] < 0)
            continue;
        const auto& ts = state_.stageStates[s];
        // Column-major: u' = u + M00 du + M10 dv, v' = v + M01 du + M11 dv.
        const float m[4] = {asFloat(ts[D3DTSS_BUMPENVMAT00]), asFloat(ts[D3DTSS_BUMPENVMAT01]),
                            asFloat(ts[D3DTSS_BUMPENVMAT10]), asFloat(ts[D3DTSS_BUMPENVMAT11])};
        glUniformMatrix2fv(program.bumpMatrix[s], 1, GL_FALSE, m);
        glUniform2f(program.bumpLuminance[s], asFloat(ts[D3DTSS_BUMPENVLSCALE]),
                    asFloat(ts[D3DTSS_BUMPENVLOFFSET]));
    }
}

// D3DMATRIX's 16 floats read column-major are its transpose, which applied to a GL column
// vector gives Direct3D's row-vector product; the matrices go up unchanged.
void Device::uploadTransforms(GlProgram& program)
{
    const auto& t = state_.transforms;
    const D3DMATRIX& view = t[transformSlot(D3DTS_VIEW)];
    // Each of the four blend world matrices gets a world-view product and a 3x3 normal matrix,
    // uploaded as arrays of four.
    D3DMATRIX worldView[4];
    float normals[4][9];
    for (DWORD i = 0; i < 4; ++i) {
        worldView[i] = multiply(t[transformSlot(D3DTS_WORLDMATRIX(i))], view);
        const auto n = normalMatrix(worldView[i]);
        std::copy(n.begin(), n.end(), normals[i]);
    }
    // Taking &m[0][0] of the first element relies on D3DMATRIX arrays being contiguous floats, 16
    // per matrix.
    glUniformMatrix4fv(program.worldView, 4, GL_FALSE, &worldView[0].m[0][0]);
    glUniformMatrix3fv(program.normalMatrix, 4, GL_FALSE, normals[0]);
    glUniformMatrix4fv(program.projection, 1, GL_FALSE,
                       &t[transformSlot(D3DTS_PROJECTION)].m[0][0]);
    // Eight texture matrices are read from consecutive slots starting at TEXTURE0, so those slots
    // must lie next to each other in state_.transforms.
    glUniformMatrix4fv(program.textureMatrix, 8, GL_FALSE,
                       &t[transformSlot(D3DTS_TEXTURE0)].m[0][0]);
}

// Lights go up in view space; a spot or directional light's direction is turned to point
// towards the light.
void Device::uploadLighting(GlProgram& program)
{
    const D3DMATERIAL8& m = state_.material;
    // Material colours go up as diffuse, ambient, specular, emissive; the shader's array must use
    // that order.
    const D3DCOLORVALUE material[4] = {m.Diffuse, m.Ambient, m.Specular, m.Emissive};
    glUniform4fv(program.material, 4, &material[0].r);
    glUniform1f(program.power, m.Power);
    float ambient[4];
    colourOf(state_.renderStates[D3DRS_AMBIENT], ambient);
    glUniform4fv(program.ambient, 1, ambient);
    const D3DMATRIX& view = state_.transforms[transformSlot(D3DTS_VIEW)];
    D3DCOLORVALUE diffuse[kMaxLights], specular[kMaxLights], lightAmbient[kMaxLights];
    float position[kMaxLights][3], direction[kMaxLights][3], attenuation[kMaxLights][4],
        spot[kMaxLights][3];
    // Every light slot is uploaded, whether or not it is enabled.
    for (DWORD i = 0; i < kMaxLights; ++i) {
        const D3DLIGHT8& l = state_.lights[i].light;
        diffuse[i] = l.Diffuse;
        specular[i] = l.Specular;
        lightAmbient[i] = l.Ambient;
        const D3DVECTOR p = transformPoint(l.Position, view);
        D3DVECTOR d = transformDirection(l.Direction, view);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A zero-length direction stays at zero instead of being divided by zero.
        if (length > 0.0f)
            d = {-d.x / length, -d.y / length, -d.z / length};
        position[i][0] = p.x, position[i][1] = p.y, position[i][2] = p.z;
        direction[i][0] = d.x, direction[i][1] = d.y, direction[i][2] = d.z;
        // Attenuation packs range first, then the constant, linear and quadratic factors.
        attenuation[i][0] = l.Range, attenuation[i][1] = l.Attenuation0;
        attenuation[i][2] = l.Attenuation1, attenuation[i][3] = l.Attenuation2;
        // Theta and Phi are full cone angles, so the shader receives cosines of the half angles;
        // e.g. a Phi of π/2 gives cos(π/4) ≈ 0.707.
        spot[i][0] = std::cos(l.Theta / 2.0f);
        spot[i][1] = std::cos(l.Phi / 2.0f);
        spot[i][2] = l.Falloff;
    }
    glUniform4fv(program.lightDiffuse, kMaxLights, &diffuse[0].r);
    glUniform4fv(program.lightSpecular, kMaxLights, &specular[0].r);
    glUniform4fv(program.lightAmbient, kMaxLights, &lightAmbient[0].r);
    glUniform3fv(program.lightPosition, kMaxLights, position[0]);
    glUniform3fv(program.lightDirection, kMaxLights, direction[0]);
    glUniform4fv(program.lightAttenuation, kMaxLights, attenuation[0]);
    glUniform3fv(program.lightSpot, kMaxLights, spot[0]);
}

// Each half is the bound shader's translation or the fixed-function one.
std::optional<ProgramSource> Device::programSource(const ProgramKey& key) const
{
    ProgramSource source;
    std::string error;
    // A failed translation of either half is logged and yields nullopt for the whole program.
    if (const PixelShaderObject* pixel = pixelShaderObject(key.pixelShader)) {
        const std::optional<std::string> text =
            translatePixelShader(pixel->program, key.ffp, &error);
        if (!text) {
            std::fprintf(stderr, "d3d8: pixel shader %u not translated: %s\n",
                         unsigned(key.pixelShader), error.c_str());
            return std::nullopt;
        }
        source.fragment = glslFor(gl_->api, *text);
    } else {
        source.fragment = glslFor(gl_->api, ffpFragmentSource(key.ffp));
    }
    const VertexShaderObject* shader = vertexShaderObject(key.vertexShader);
    if (!shader) {
        // Registers 1 and 2 carry diffuse and specular in setVertexLayout, so the fixed-function
        // vertex shader marks them as colour inputs (mask 6).
        constexpr std::uint32_t kDiffuseAndSpecular = (1u << 1) | (1u << 2);
        source.vertex = glslFor(gl_->api, ffpVertexSource(key.ffp), kDiffuseAndSpecular);
        return source;
    }
    // The vertex translation depends only on flat shading and table fog from the fixed-function
    // key.
    const VertexShaderKey vertexKey{key.ffp.flatShade != 0, key.ffp.fog == FogSource::Table};
    const std::optional<VertexShaderText> text =
        translateVertexShader(shader->program, vertexKey, &error);
    if (!text) {
        std::fprintf(stderr, "d3d8: vertex shader %u not translated: %s\n",
                     unsigned(key.vertexShader), error.c_str());
        return std::nullopt;
    }
    std::uint32_t colourInputs = 0;
    // Each register fed by a D3DCOLOR element sets its bit; e.g. colour elements on registers 5
    // and 7 give 0xA0.
    for (const shader::VertexElement& e : shader->drawLayout().elements)
        if (e.type == shader::VertexDataType::Color)
            colourInputs |= 1u << e.reg;
    source.vertex = glslFor(gl_->api, text->glsl, colourInputs);
    return source;
}

void Device::useProgram(const ProgramKey& key)
{
    GlProgram* program = programs_.find(key);
    if (!program)
        program = programs_.make(key, programSource(key));
    // An entry without a GL program name, as from a build that failed, leaves program_ null and
    // changes nothing in GL.
    program_ = program->program ? program : nullptr;
    if (!program_)
        return;
    glUseProgram(program_->program);
}

// Returns false when no usable program exists; kDirtyProgram is then set again so the next draw
// retries program selection.
bool Device::flush(DWORD fvf, bool pointSprites)
{
    gl_->makeCurrent();
    // Switching between sprite and ordinary points changes the program key, so the program must be
    // chosen again.
    if (pointSprites != spriteProgram_) {
        spriteProgram_ = pointSprites;
        dirty_ |= kDirtyProgram;
    }
    // The framebuffer goes first because applyFramebuffer can mark blend dirty for the check that
    // follows.
    if (dirty_ & kDirtyFramebuffer)
        applyFramebuffer();
    if (dirty_ & kDirtyBlend)
        applyBlend();
    if (dirty_ & kDirtyDepthStencil)
        applyDepthStencil();
    if (dirty_ & kDirtyRaster)
        applyRaster();
    if (dirty_ & kDirtyViewport)
        applyViewport();
    for (DWORD stage = 0; stage < kStageCount; ++stage)
        if (dirtySamplers_ & (1u << stage)) {
            applySampler(stage);
            // boundKinds_ records each resampled stage's texture kind for the program key below;
            // other stages keep their last recorded kind.
            boundKinds_[stage] = textureKind(stage);
        }
    dirtySamplers_ = 0;
    bindTextures();
    if (dirty_ & kDirtyProgram) {
        ProgramKey key;
        // state_.vertexShader holds either a shader handle or an FVF code, so the same value
        // serves as either.
        const bool vertexShader = vertexShaderObject(fvf) != nullptr;
        if (vertexShader)
            key.vertexShader = fvf;
        // Three key builders cover a bound pixel shader, a vertex shader alone, and full fixed
        // function.
        if (pixelShaderObject(state_.pixelShader)) {
            key.ffp = makePixelShaderFfpKey(state_, fvf, vertexShader, boundKinds_);
            key.pixelShader = state_.pixelShader;
        } else {
            key.ffp = vertexShader ? makeShaderFfpKey(state_, boundKinds_)
                                   : makeFfpKey(state_, fvf, boundKinds_);
        }
        if (pointSprites)
            usePointSprites(key.ffp);
        useProgram(key);
    }
    // All dirty bits clear here, before the program check, so a failed program selection re-marks
    // only kDirtyProgram.
    dirty_ = 0;
    if (!program_) {
        dirty_ |= kDirtyProgram;
        return false;
    }
    // Uniforms go to the program just made current, after every state group is applied.
    uploadUniforms(*program_);
    return true;
}

namespace {

// Attribute locations 0 to 15 are all disabled before each layout is specified.
constexpr GLuint kAttributeSlots = 16;

// offset is a byte position in the bound array buffer, passed in pointer form as GL takes it for
// buffer-backed attributes.
void attributePointer(GLuint index, GLint size, GLenum type, GLboolean normalized, UINT stride,
                      std::size_t offset)
{
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, normalized, GLsizei(stride),
                          reinterpret_cast<const void*>(offset));
}

}  // namespace

// Declared data types as vertex shader inputs: floats with missing components (0, 0, 0, 1) as
// GL fills them, D3DCOLOR as normalized (R, G, B, A), UBYTE4 and SHORT2/4 as plain integers.
void Device::setShaderLayout(const shader::VertexDeclaration& declaration, UINT stride,
                             std::size_t base)
{
    // Every slot is disabled first so attributes of a previous layout do not stay enabled.
    for (GLuint i = 0; i < kAttributeSlots; ++i)
        glDisableVertexAttribArray(i);
    for (const shader::VertexElement& e : declaration.elements) {
        switch (e.type) {
        case shader::VertexDataType::Color:
            attributePointer(e.reg, colourAttributeSize(gl_->api), GL_UNSIGNED_BYTE, GL_TRUE,
                             stride, base + e.offset);
            break;
        case shader::VertexDataType::UByte4:
            attributePointer(e.reg, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, base + e.offset);
            break;
        case shader::VertexDataType::Short2:
        case shader::VertexDataType::Short4:
            attributePointer(e.reg, e.type == shader::VertexDataType::Short2 ? 2 : 4, GL_SHORT,
                             GL_FALSE, stride, base + e.offset);
            break;
        default:
            // The remaining float types take their enum value plus one as the component count, so
            // Float1 to Float4 must be the enum's values 0 to 3.
            attributePointer(e.reg, GLint(e.type) + 1, GL_FLOAT, GL_FALSE, stride,
                             base + e.offset);
            break;
        }
    }
}

void Device::setVertexLayout(DWORD fvf, UINT stride, std::size_t base)
{
    const FvfLayout layout = fvfLayout(fvf);
    const auto pointer = [stride, base](GLuint index, GLint size, GLenum type,
                                        GLboolean normalized, int offset) {
        attributePointer(index, size, type, normalized, stride, base + offset);
    };
    for (GLuint i = 0; i < kAttributeSlots; ++i)
        glDisableVertexAttribArray(i);
    // Attribute indexes are fixed: 0 position, 1 diffuse, 2 specular, 3 onward texture sets, 11
    // blend weights, 12 normal, 13 point size; position always starts at byte 0.
    pointer(0, GLint(layout.positionFloats), GL_FLOAT, GL_FALSE, 0);
    if (layout.blendWeights)
        pointer(11, GLint(std::min<UINT>(layout.blendWeights, 4)), GL_FLOAT, GL_FALSE, 12);
    if (layout.normal >= 0)
        pointer(12, 3, GL_FLOAT, GL_FALSE, layout.normal);
    if (layout.pointSize >= 0)
        pointer(13, 1, GL_FLOAT, GL_FALSE, layout.pointSize);
    if (layout.diffuse >= 0)
        pointer(1, colourAttributeSize(gl_->api), GL_UNSIGNED_BYTE, GL_TRUE, layout.diffuse);
    if (layout.specular >= 0)
        pointer(2, colourAttributeSize(gl_->api), GL_UNSIGNED_BYTE, GL_TRUE, layout.specular);
    // Texture sets start at attribute 3, each with its own float count and offset from the FVF
    // layout.
    for (UINT i = 0; i < layout.texSets; ++i)
        pointer(3 + i, GLint(layout.texFloats[i]), GL_FLOAT, GL_FALSE, layout.texOffset[i]);
}

// Vertices go into a streaming buffer at a multiple of the stride, so the attribute pointers
// stay valid from draw to draw and the first vertex is an index into the buffer.
HRESULT Device::drawVertices(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* vertices,
                             UINT vertexBytes, UINT stride, const BYTE* indices, UINT indexSize)
{
    const DWORD fvf = state_.vertexShader;
    const VertexShaderObject* shader = vertexShaderObject(fvf);
    if (shader) {
        // The stride must cover stream 0 of the shader's draw layout, or the whole FVF vertex; an
        // FVF of size 0 is refused.
        if (stride < shader->drawLayout().streamSize[0])
            return D3DERR_INVALIDCALL;
    } else {
        const FvfLayout layout = fvfLayout(fvf);
        if (layout.size == 0 || stride < layout.size)
            return D3DERR_INVALIDCALL;
    }
    const UINT count = verticesFor(type, primitiveCount);
    // A zero vertex count succeeds only when no primitives were asked for; any other zero is
    // refused.
    if (count == 0)
        return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    if (lost_)
        return D3D_OK;  // drawing on a lost device is silently dropped
    // Point sprites texture point lists only; other primitives keep their coordinates.
    if (!flush(fvf, type == D3DPT_POINTLIST && state_.renderStates[D3DRS_POINTSPRITEENABLE]))
        return D3D_OK;
    const std::size_t indexBytes = std::size_t(count) * indexSize;
    // Vertices and indices must each fit their stream buffer in one piece.
    if (vertexBytes > kStreamBytes || indexBytes > kStreamBytes)
        return D3DERR_INVALIDCALL;

    // Rounds the write offset up to a stride multiple; e.g. offset 100 with stride 24 gives 120,
    // vertex 5.
    std::size_t offset = (vertexStreamOffset_ + stride - 1) / stride * stride;
    if (offset + vertexBytes > kStreamBytes) {
        // When the data would run past the end, the storage is orphaned and writing restarts at 0,
        // so draws still reading the old storage are not disturbed.
        glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
        offset = 0;
    }
    // Without base vertices (ES) the attribute pointers start at the draw's first vertex.
    const bool baseVertex = hasBaseVertex(gl_->api);
    // With base vertices the pointers stay at byte 0 and first selects the vertex; without them
    // base follows offset and first becomes 0.
    const std::size_t base = baseVertex ? 0 : offset;
    // The layout is re-specified only when stride, format or base differ from the last draw;
    // without base vertices any new offset rebuilds it.
    if (stride != layoutStride_ || fvf != layoutFvf_ || base != layoutBase_) {
        if (shader)
            setShaderLayout(shader->drawLayout(), stride, base);
        else
            setVertexLayout(fvf, stride, base);
        layoutFvf_ = fvf;
        layoutStride_ = stride;
        layoutBase_ = base;
    }
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(vertexBytes), vertices);
    vertexStreamOffset_ = offset + vertexBytes;
    // E.g. offset 120, stride 24 and base 0 give first 5.
    const GLint first = GLint((offset - base) / stride);
    const GLenum mode = primitiveMode(type);
    if (frameStats_)
        frameStats_->countDraw();
    if (!indices) {
        glDrawArrays(mode, first, GLsizei(count));
        return D3D_OK;
    }
    // Index writes align up to 4 bytes, e.g. 6 becomes 8, which suits both 2- and 4-byte indices.
    std::size_t indexOffset = (indexStreamOffset_ + 3) / 4 * 4;
    if (indexOffset + indexBytes > kStreamBytes) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
        indexOffset = 0;
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(indexOffset), GLsizeiptr(indexBytes), indices);
    indexStreamOffset_ = indexOffset + indexBytes;
    // Any index size other than 2 is drawn as 32-bit.
    const GLenum indexType = indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    const void* indexStart = reinterpret_cast<const void*>(indexOffset);
    // With base vertices every index is shifted by first; without them the pointers already start
    // at this draw's data and indices are used as given.
    if (baseVertex)
        glDrawElementsBaseVertex(mode, GLsizei(count), indexType, indexStart, first);
    else
        glDrawElements(mode, GLsizei(count), indexType, indexStart);
    return D3D_OK;
}

// Only a shader with a packed declaration is returned; draws then route through gatherStreams.
const Device::VertexShaderObject* Device::multiStreamShader() const
{
    const VertexShaderObject* shader = vertexShaderObject(state_.vertexShader);
    return shader && shader->packed ? shader : nullptr;
}

// Copies vertices first to first+count−1 from each stream the declaration uses into gathered_,
// laid out as the single stream of the packed declaration.
bool Device::gatherStreams(const VertexShaderObject& shader, UINT first, UINT count)
{
    const shader::VertexDeclaration& declaration = shader.declaration;
    std::array<const BYTE*, kMaxStreams> data{};
    for (DWORD s = 0; s < kMaxStreams; ++s) {
        if (!(declaration.streamMask & (1u << s)))
            continue;
        const auto* buffer = dynamic_cast<VertexBuffer*>(state_.streams[s].buffer);
        const UINT stride = state_.streams[s].stride;
        // Each used stream must be a VertexBuffer, wide enough for its elements, and hold every
        // requested vertex; e.g. first 10, count 5 and stride 32 need 480 bytes.
        if (!buffer || stride < declaration.streamSize[s] ||
            (std::size_t(first) + count) * stride > buffer->bytes().size())
            return false;
        data[s] = buffer->bytes().data() + std::size_t(first) * stride;
    }
    const shader::VertexDeclaration& packed = *shader.packed;
    const std::size_t packedStride = packed.streamSize[0];
    // gathered_ is reused between draws and overwritten in full for each one.
    gathered_.resize(std::size_t(count) * packedStride);
    // Element k of the declaration pairs with element k of the packed form, which supplies only
    // the destination offset.
    for (std::size_t k = 0; k < declaration.elements.size(); ++k) {
        const shader::VertexElement& from = declaration.elements[k];
        const UINT stride = state_.streams[from.stream].stride;
        const std::size_t size = shader::vertexDataSize(from.type);
        for (UINT i = 0; i < count; ++i)
            std::memcpy(gathered_.data() + i * packedStride + packed.elements[k].offset,
                        data[from.stream] + std::size_t(i) * stride + from.offset, size);
    }
    return true;
}

// Draws from user memory read stream 0 only, so a shader reading other streams is refused.
HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                UINT stride)
{
    if (!vertexData || stride == 0 || multiStreamShader())
        return D3DERR_INVALIDCALL;
    // The byte count is derived from the primitive count, so the caller's array must hold that
    // many vertices.
    const UINT count = verticesFor(type, primitiveCount);
    return drawVertices(type, primitiveCount, static_cast<const BYTE*>(vertexData), count * stride,
                        stride, nullptr, 0);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex,
                                       UINT vertexCount, UINT primitiveCount,
                                       const void* indexData, D3DFORMAT indexFormat,
                                       const void* vertexData, UINT stride)
{
    // Only 16- and 32-bit index formats are accepted.
    if (!indexData || !vertexData || stride == 0 || multiStreamShader() ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    return drawIndexed(type, minVertexIndex, vertexCount, primitiveCount,
                       static_cast<const BYTE*>(indexData),
                       indexFormat == D3DFMT_INDEX16 ? 2 : 4,
                       static_cast<const BYTE*>(vertexData), stride);
}

// Every index must name one of the vertices the call declares, so nothing outside the
// caller's array is read.
HRESULT Device::drawIndexed(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT vertexCount,
                            UINT primitiveCount, const BYTE* indices, UINT indexSize,
                            const BYTE* vertices, UINT stride)
{
    const UINT count = verticesFor(type, primitiveCount);
    // end is one past the last allowed index; e.g. minVertexIndex 4 and vertexCount 6 accept
    // indices 4 to 9.
    const UINT end = minVertexIndex + vertexCount;
    for (UINT i = 0; i < count; ++i) {
        DWORD index = 0;
        // Copying indexSize bytes into a zeroed DWORD places a 2-byte index in the low half on a
        // little-endian host.
        std::memcpy(&index, indices + std::size_t(i) * indexSize, indexSize);
        if (index < minVertexIndex || index >= end)
            return D3DERR_INVALIDCALL;
    }
    // The uploaded span runs from the array start to end, so indices keep their values without
    // rebasing; e.g. end 10 with stride 32 sends 320 bytes even when minVertexIndex is large.
    return drawVertices(type, primitiveCount, vertices, end * stride, stride, indices, indexSize);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    const UINT count = verticesFor(type, primitiveCount);
    if (const VertexShaderObject* shader = multiStreamShader()) {
        if (!gatherStreams(*shader, startVertex, count))
            return D3DERR_INVALIDCALL;
        // Gathering already began at startVertex, so the packed array is drawn from its own vertex
        // 0.
        return drawVertices(type, primitiveCount, gathered_.data(), UINT(gathered_.size()),
                            shader->packed->streamSize[0], nullptr, 0);
    }
    const auto* buffer = dynamic_cast<VertexBuffer*>(state_.streams[0].buffer);
    const UINT stride = state_.streams[0].stride;
    if (!buffer || stride == 0)
        return D3DERR_INVALIDCALL;
    // Sizes are computed in size_t so a large vertex number times the stride does not wrap in 32
    // bits.
    const std::size_t begin = std::size_t(startVertex) * stride;
    const std::size_t bytes = std::size_t(count) * stride;
    if (begin + bytes > buffer->bytes().size())
        return D3DERR_INVALIDCALL;
    return drawVertices(type, primitiveCount, buffer->bytes().data() + begin, UINT(bytes), stride,
                        nullptr, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                     UINT startIndex, UINT primitiveCount)
{
    const auto* indices = dynamic_cast<IndexBuffer*>(state_.indices);
    if (!indices)
        return D3DERR_INVALIDCALL;
    // Any format other than INDEX16 is read as 4-byte indices.
    const UINT indexSize = indices->desc().Format == D3DFMT_INDEX16 ? 2 : 4;
    const std::size_t indexBegin = std::size_t(startIndex) * indexSize;
    const std::size_t indexBytes = std::size_t(verticesFor(type, primitiveCount)) * indexSize;
    if (indexBegin + indexBytes > indices->bytes().size())
        return D3DERR_INVALIDCALL;
    const BYTE* indexData = indices->bytes().data() + indexBegin;
    if (const VertexShaderObject* shader = multiStreamShader()) {
        // Gathering starts at baseVertexIndex and covers minIndex + vertexCount vertices, so
        // indices address the gathered array directly.
        if (!gatherStreams(*shader, state_.baseVertexIndex, minIndex + vertexCount))
            return D3DERR_INVALIDCALL;
        return drawIndexed(type, minIndex, vertexCount, primitiveCount, indexData, indexSize,
                           gathered_.data(), shader->packed->streamSize[0]);
    }
    const auto* vertices = dynamic_cast<VertexBuffer*>(state_.streams[0].buffer);
    const UINT stride = state_.streams[0].stride;
    if (!vertices || stride == 0)
        return D3DERR_INVALIDCALL;
    const std::size_t vertexBegin = std::size_t(state_.baseVertexIndex) * stride;
    // The first check keeps the subtraction from wrapping; the second requires the indexed span to
    // fit after baseVertexIndex.
    if (vertexBegin > vertices->bytes().size() ||
        std::size_t(minIndex + vertexCount) * stride > vertices->bytes().size() - vertexBegin)
        return D3DERR_INVALIDCALL;
    // The vertex pointer already includes baseVertexIndex, so indices count from there.
    return drawIndexed(type, minIndex, vertexCount, primitiveCount, indexData, indexSize,
                       vertices->bytes().data() + vertexBegin, stride);
}

// Clears the rectangles (or the whole viewport) clipped to the viewport; depth and stencil
// need a depth surface, stencil one with stencil bits.
HRESULT Device::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil)
{
    // Validation runs before the lost check, so bad calls are refused even on a lost device.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_)
        return D3DERR_INVALIDCALL;
    // depthStencil_ is non-null here, since the check above refused stencil clears without it.
    if ((flags & D3DCLEAR_STENCIL) && !formatInfo(depthStencil_->desc().Format).stencil)
        return D3DERR_INVALIDCALL;
    if (rectCount && !rects)
        return D3DERR_INVALIDCALL;
    if (lost_)
        return D3D_OK;
    gl_->makeCurrent();
    // Only framebuffer state is applied, and its bit is cleared so the next flush skips it; other
    // dirty groups wait for the next draw.
    if (dirty_ & kDirtyFramebuffer) {
        applyFramebuffer();
        dirty_ &= ~unsigned(kDirtyFramebuffer);
    }
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        colourOf(color, c);
        // Opaque targets clear alpha to 1 whatever the colour's alpha byte says.
        if (opaqueTarget())
            c[3] = 1.0f;
        glClearColor(c[0], c[1], c[2], c[3]);
        // GL's clear honours the write masks, so they are opened here and restored from render
        // state by the dirty bits set at the end.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        // Depth is clamped into [0, 1], e.g. 1.5 clears to 1.
        setClearDepth(gl_->api, std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        // The stencil value and write mask are limited to 8 bits.
        glClearStencil(GLint(stencil & 0xFF));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // With no recognised flag nothing is cleared and the scissor is not touched.
    if (!mask)
        return D3D_OK;
    const D3DVIEWPORT8& v = state_.viewport;
    // whole is the viewport as a rectangle with exclusive right and bottom edges.
    const D3DRECT whole{LONG(v.X), LONG(v.Y), LONG(v.X + v.Width), LONG(v.Y + v.Height)};
    glEnable(GL_SCISSOR_TEST);
    // A rectCount of 0 clears the viewport once; otherwise each rectangle is clipped to it.
    for (DWORD i = 0; i < (rectCount ? rectCount : 1); ++i) {
        const D3DRECT r = rectCount ? rects[i] : whole;
        const LONG x1 = std::max(r.x1, whole.x1), y1 = std::max(r.y1, whole.y1);
        const LONG x2 = std::min(r.x2, whole.x2), y2 = std::min(r.y2, whole.y2);
        // E.g. a rect (−10, 0, 50, 40) against a viewport (0, 0, 640, 480) clears (0, 0) to (50,
        // 40); a rect wholly outside is skipped.
        if (x1 >= x2 || y1 >= y2)
            continue;
        // The scissor takes y without a flip, matching the top-down rows used by the viewport.
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    }
    // Scissoring is turned off again so later draws are not clipped to the last rectangle.
    glDisable(GL_SCISSOR_TEST);
    dirty_ |= kDirtyBlend | kDirtyDepthStencil;  // the write masks were opened for the clear
    return D3D_OK;
}

}  // namespace d3d8
