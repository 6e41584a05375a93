// Pixel shaders on the GL device: programs built from tokens in code, drawn over a small
// A8R8G8B8 target in the scene pixel_shader_cases.h describes, the pixel read back and
// compared with the colour worked out by hand from Direct3D's instruction rules.
#include <cstring>

#include "tests/unit/platform/d3d8/gl_device_fixture.h"
#include "tests/unit/platform/d3d8/pixel_shader_cases.h"

namespace d3d8test {
namespace {

using namespace pstok;

// Width and height of the render target; targetPixel indexes rows of kSize pixels.
constexpr UINT kSize = 8;

// The field order must match kShaderFvf: pretransformed position with rhw, then diffuse, specular,
// and four sets of four floats.
struct ShaderVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float coords[4][4];
};
// TEXCOORDSIZE4 on each set passes all four components to the shader, which the _dz, _dw and
// projection cases need.
constexpr DWORD kShaderFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX4 |
                             D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1) |
                             D3DFVF_TEXCOORDSIZE4(2) | D3DFVF_TEXCOORDSIZE4(3);

// Loaded into c0 to c4 in SetUp; the values are the ones listed for the scene in
// pixel_shader_cases.h.
constexpr float kConstants[5][4] = {
    {1.0f, 0.5f, 0.25f, 1.0f}, {0.25f, 0.25f, 0.25f, 0.5f}, {-0.5f, 0.75f, 2.0f, -1.0f},
    {0.6f, 0.4f, 0.5f, 0.3f}, {0.0f, 0.0f, 1.0f, 0.0f}};
constexpr float kCoords[4][4] = {
    {0.25f, 0.25f, 0.5f, 1.0f}, {0.25f, 0.25f, 0.0f, 1.0f}, {0.5f, 1.0f, 1.0f, -1.0f},
    {-0.75f, 0.0f, 2.0f, -1.0f}};
constexpr D3DCOLOR kQuadrants[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
// One colour per face, in D3DCUBEMAP_FACES order: +X, -X, +Y, -Y, +Z, -Z.
constexpr D3DCOLOR kCubeFaces[6] = {0xFFFF0000, 0xFF00FFFF, 0xFF00FF00,
                                    0xFFFF00FF, 0xFF0000FF, 0xFFFFFF00};

// Float-valued states (bump matrix, luminance scale and offset, fog range) take the float's bit
// pattern, which memcpy copies without conversion.
DWORD bits(float f)
{
    DWORD b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

class PixelShaderTest : public GlDeviceTest {
protected:
    // Draws into an 8x8 A8R8G8B8 texture but keeps the device's depth surface bound, which the
    // depth tests need. Stage 0 gets the solid texture and stages 1 to 3 the quadrants; cases that
    // need the cube swap it onto stage 3.
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, &target),
                  D3D_OK);
        target->GetSurfaceLevel(0, &level);
        // GetDepthStencilSurface adds a reference, which TearDown releases.
        device->GetDepthStencilSurface(&depth);
        ASSERT_EQ(device->SetRenderTarget(level, depth), D3D_OK);
        flat = solidTexture(0xC0C04020, 2);
        quadrants = quadrantTexture();
        cube = cubeTexture();
        device->SetTexture(0, flat);
        for (DWORD stage = 1; stage < 4; ++stage)
            device->SetTexture(stage, quadrants);
        // With the scene's other matrix entries at 0, a bump lookup moves u by half of du and
        // leaves v unchanged.
        for (DWORD stage = 0; stage < 2; ++stage)
            device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT00, bits(0.5f));
        device->SetTextureStageState(1, D3DTSS_BUMPENVLSCALE, bits(1.0f));
        device->SetTextureStageState(1, D3DTSS_BUMPENVLOFFSET, bits(0.25f));
        // Five registers from c0, one per row of kConstants.
        device->SetPixelShaderConstant(0, kConstants, 5);
        device->SetVertexShader(kShaderFvf);
        // Tests may change `coords`; this copy makes every test start from kCoords.
        std::memcpy(coords, kCoords, sizeof coords);
    }
    // Rebinds the back buffer, with the same depth surface, before releasing the target. Then it
    // releases once each object SetUp created or fetched.
    void TearDown() override
    {
        IDirect3DSurface8* back = nullptr;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        device->SetRenderTarget(back, depth);
        back->Release();
        depth->Release();
        level->Release();
        target->Release();
        flat->Release();
        quadrants->Release();
        cube->Release();
        GlDeviceTest::TearDown();
    }

    // Copies each row's 8 bytes (two 4-byte texels) at the locked Pitch, which can be larger than
    // 8. Uses EXPECT because gtest's ASSERT macros only work in functions returning void.
    IDirect3DTexture8* quadrantTexture()
    {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &kQuadrants[2 * y], 8);
        texture->UnlockRect(0);
        return texture;
    }
    // A cube of edge 1 with one level: each face is a single texel, so any direction that lands on
    // a face reads that face's colour.
    IDirect3DCubeTexture8* cubeTexture()
    {
        IDirect3DCubeTexture8* texture = nullptr;
        EXPECT_EQ(device->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                  D3D_OK);
        for (int face = 0; face < 6; ++face) {
            D3DLOCKED_RECT locked{};
            texture->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0);
            std::memcpy(locked.pBits, &kCubeFaces[face], 4);
            texture->UnlockRect(D3DCUBEMAP_FACES(face), 0);
        }
        return texture;
    }

    // A failed create is recorded by EXPECT and returns the handle CreatePixelShader left, which
    // the refusal test shows is 0.
    DWORD create(const Tokens& tokens)
    {
        DWORD handle = 0;
        EXPECT_EQ(device->CreatePixelShader(tokens.data(), &handle), D3D_OK);
        return handle;
    }
    // The scene's quad over pixels [x0, x1) of every row, at depth z.
    void drawScene(float x0 = 0.0f, float x1 = float(kSize), float z = 0.5f, D3DCOLOR diffuse = 0xCC336699)
    {
        ShaderVertex quad[4];
        const float xs[2] = {x0 - 0.5f, x1 - 0.5f}, ys[2] = {-0.5f, kSize - 0.5f};
        for (int i = 0; i < 4; ++i) {
            // 0x40FF8000 is the scene's v1; the coordinate sets are filled by the memcpy that
            // follows.
            quad[i] = {xs[i & 1], ys[i >> 1], z, 1.0f, diffuse, 0x40FF8000, {}};
            std::memcpy(quad[i].coords, coords, sizeof coords);
        }
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    }
    // Sets `shader`, clears to kKilled, draws the scene and returns a pixel.
    DWORD drawWith(DWORD shader)
    {
        EXPECT_EQ(device->SetPixelShader(shader), D3D_OK);
        return drawBound();
    }
    // Clears colour to kKilled and depth to 1.0, so a discarded pixel keeps kKilled and the depth
    // test starts from the far value.
    DWORD drawBound()
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kKilled, 1.0f, 0);
        drawScene();
        // (4, 4) lies inside the full-width quad.
        return targetPixel(4, 4);
    }
    DWORD targetPixel(UINT x, UINT y) { return readSurface(level)[y * kSize + x]; }

    float coords[4][4] = {};  // the scene's coordinate sets, kCoords unless a test changes them
    IDirect3DTexture8* target = nullptr;
    IDirect3DSurface8* level = nullptr;
    IDirect3DSurface8* depth = nullptr;
    IDirect3DTexture8* flat = nullptr;
    IDirect3DTexture8* quadrants = nullptr;
    IDirect3DCubeTexture8* cube = nullptr;
};

// For each case: stage 3 gets the cube or the quadrants, then the shader is created, drawn and
// compared, and is unbound before being deleted. Failures carry the case name.
TEST_F(PixelShaderTest, EveryInstructionAndModifierGivesItsColour)
{
    for (const PixelCase& c : pixelCases()) {
        device->SetTexture(3, c.cubeOnStage3 ? static_cast<IDirect3DBaseTexture8*>(cube)
                                             : static_cast<IDirect3DBaseTexture8*>(quadrants));
        const DWORD shader = create(c.tokens);
        EXPECT_TRUE(colourNear(drawWith(shader), c.expected)) << c.name;
        device->SetPixelShader(0);
        EXPECT_EQ(device->DeletePixelShader(shader), D3D_OK) << c.name;
    }
}

// texm3x2depth and texdepth replace the pixel's depth with 0.25 / 0.75: a later quad at 0.30
// passes a LESS test there, one at 0.36 fails.
TEST_F(PixelShaderTest, DepthInstructionsReplaceThePixelsDepth)
{
    // The first shader is ps.1.3. The second is ps.1.4, where texdepth in phase 2 takes r5.r /
    // r5.g = 0.25 / 0.75, about 0.333, as the depth. That lies between 0.30 and 0.36, so the left
    // half drawn at 0.30 passes LESS and the right half at 0.36 fails.
    const Tokens shaders[] = {
        ps(3, {op(Opcode::Tex, {tD(0)}), op(Opcode::TexM3x2Pad, {tD(1), t(0)}),
               op(Opcode::TexM3x2Depth, {tD(2), t(0)}), op(Opcode::Mov, {rD(0), v(0)})}),
        ps(4, {def(6, 0.25f, 0.75f, 0.0f, 0.0f), op(Opcode::Mov, {rD(5), c(6)}), op(Opcode::Phase),
               op(Opcode::TexDepth, {rD(5)}), op(Opcode::Mov, {rD(0), v(0)})}),
    };
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    for (const Tokens& tokens : shaders) {
        const DWORD shader = create(tokens);
        // ALWAYS lets the shader's draw overwrite the cleared depth whatever value it writes;
        // ZWRITEENABLE makes it stored.
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        EXPECT_TRUE(colourNear(drawWith(shader), 0xCC336699));
        // The later quads use the fixed-function stages, so only the stored depth decides whether
        // they land.
        device->SetPixelShader(0);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        drawScene(0.0f, 4.0f, 0.30f, 0xFF00FF00);
        drawScene(4.0f, 8.0f, 0.36f, 0xFF00FF00);
        // Column 1 got the green quad at 0.30; column 6 kept v0's colour from the shader's draw.
        EXPECT_TRUE(colourNear(targetPixel(1, 4), 0xFF00FF00));
        EXPECT_TRUE(colourNear(targetPixel(6, 4), 0xCC336699));
        device->DeletePixelShader(shader);
    }
}

// Under the fixed-function vertex half stage n reads the set its TEXCOORDINDEX names, and
// ps.1.1-1.3 `tex` divides by the component D3DTTFF_PROJECTED names: set 3 (-0.75, 0, 2) reads
// red at u = -0.75, green at u = -0.375.
TEST_F(PixelShaderTest, TexReadsTheStagesCoordinatesAndHonoursProjection)
{
    // Stage 1 reads set 3 through TEXCOORDINDEX, and u = -0.75 gives red. COUNT3 with PROJECTED
    // divides by the third component, 2, giving u = -0.375 and green. The ps.1.4 texld names set 3
    // by its t3 register, so with TEXCOORDINDEX back at 0 and the projected flag still set it
    // reads red again.
    const DWORD tex = create(ps(1, {op(Opcode::Tex, {tD(1)}), op(Opcode::Mov, {rD(0), t(1)})}));
    const DWORD texld = create(ps(4, {op(Opcode::Tex, {rD(1), t(3)}), op(Opcode::Mov, {rD(0), r(1)})}));
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 3);
    EXPECT_TRUE(colourNear(drawWith(tex), 0xFFFF0000));
    device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    EXPECT_TRUE(colourNear(drawWith(tex), 0xFF00FF00));
    // ps.1.4 ignores the flag; its source register chooses the set.
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    EXPECT_TRUE(colourNear(drawWith(texld), 0xFFFF0000));
    device->SetPixelShader(0);
    device->DeletePixelShader(tex);
    device->DeletePixelShader(texld);
}

// A depth texture samples as a comparison of the coordinate's z, in units of the depth format,
// with the stored depth (here 0.5): 1 where z lies in front, 0 behind; projected by w.
TEST_F(PixelShaderTest, DepthTexturesSampleAsShadowComparisons)
{
    // A D24X8 depth texture is bound as the depth surface only long enough to clear it to 0.5.
    // Then the usual depth surface is rebound and the texture goes to stage 0. A z of 0.25 in
    // depth units lies in front and gives white, 0.75 lies behind and gives 0, and with w 2 under
    // PROJECTED, 0.75 / 2 = 0.375 lies in front again.
    IDirect3DTexture8* shadowMap = nullptr;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8,
                                    D3DPOOL_DEFAULT, &shadowMap),
              D3D_OK);
    IDirect3DSurface8* shadowSurface = nullptr;
    shadowMap->GetSurfaceLevel(0, &shadowSurface);
    ASSERT_EQ(device->SetRenderTarget(level, shadowSurface), D3D_OK);
    // Clears depth only, so the colour target keeps its contents.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    ASSERT_EQ(device->SetRenderTarget(level, depth), D3D_OK);
    device->SetTexture(0, shadowMap);
    const DWORD shader = create(ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::Mov, {rD(0), t(0)})}));
    // 2^24 - 1, the largest value a 24-bit depth holds.
    constexpr float kDepthUnits = 16777215.0f;
    const struct {
        float z, w;
        DWORD flags;
        DWORD expected;
    } cases[] = {
        {0.25f * kDepthUnits, 1.0f, 0, 0xFFFFFFFF},
        {0.75f * kDepthUnits, 1.0f, 0, 0x00000000},
        {0.75f * kDepthUnits, 2.0f, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // u and v are multiplied by w so they come out as 0.5 after the projected divide; without
        // PROJECTED w is 1, so they are 0.5 anyway.
        const float set0[4] = {0.5f * c.w, 0.5f * c.w, c.z, c.w};
        std::memcpy(coords[0], set0, sizeof set0);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        EXPECT_TRUE(colourNear(drawWith(shader), c.expected)) << c.z << " / " << c.w;
    }
    device->SetPixelShader(0);
    // Puts the solid texture back on stage 0 before the shadow map is released.
    device->SetTexture(0, flat);
    device->DeletePixelShader(shader);
    shadowSurface->Release();
    shadowMap->Release();
}

TEST_F(PixelShaderTest, FogAlphaTestAndShadingFollowTheShader)
{
    const DWORD shader = create(ps(1, {op(Opcode::Mov, {rD(0), v(0)})}));
    // Table fog on the vertices' w of 1 between 0 and 2: half the fog colour.
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGSTART, bits(0.0f));
    device->SetRenderState(D3DRS_FOGEND, bits(2.0f));
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    EXPECT_TRUE(colourNear(drawWith(shader), 0xCC99B3CC));
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 0xC0);
    EXPECT_TRUE(colourNear(drawWith(shader), 0xCC336699));
    device->SetRenderState(D3DRS_ALPHAREF, 0xD0);
    EXPECT_EQ(drawWith(shader), kKilled);
    // Flat shading: the colour registers are not interpolated, in both halves alike.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    // Every vertex carries the same diffuse, so flat shading must leave v0 unchanged at
    // 0xCC336699.
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    EXPECT_TRUE(colourNear(drawWith(shader), 0xCC336699));
}

// A vertex shader's oD0 and oT0 reach the pixel shader's v0 and t0.
TEST_F(PixelShaderTest, LinksWithAVertexShader)
{
    // Stream 0 feeds v0 as a float4. The function copies v0 to the position, c0 to texture
    // coordinate 0 and c1 to the first colour. The pixel shader adds t0 and v0, giving 0.75 in
    // red, green and blue (0xBF) and alpha 1.5, clamped to 0xFF.
    const Tokens declaration = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_END()};
    const auto out = [](RegisterType type, DWORD n) { return dest(type, n); };
    const Tokens function = {
        D3DVS_VERSION(1, 1),
        DWORD(Opcode::Mov), out(RegisterType::RastOut, 0), source(RegisterType::Input, 0),
        DWORD(Opcode::Mov), out(RegisterType::TexCrdOut, 0), c(0),
        DWORD(Opcode::Mov), out(RegisterType::AttrOut, 0), c(1),
        tok::kEndToken};
    DWORD vertexShader = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration.data(), function.data(), &vertexShader, 0),
              D3D_OK);
    const float vertexConstants[2][4] = {{0.25f, 0.5f, 0.75f, 1.0f}, {0.5f, 0.25f, 0.0f, 0.5f}};
    device->SetVertexShaderConstant(0, vertexConstants, 2);
    device->SetVertexShader(vertexShader);
    const DWORD shader = create(ps(1, {op(Opcode::TexCoord, {tD(0)}), op(Opcode::Add, {rD(0), t(0), v(0)})}));
    device->SetPixelShader(shader);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kKilled, 1.0f, 0);
    // x and y from -1 to 1 span the whole viewport, since the vertex shader passes the position
    // through unchanged.
    const float screen[4][4] = {{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {-1, -1, 0.5f, 1}, {1, -1, 0.5f, 1}};
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, screen, sizeof screen[0]), D3D_OK);
    EXPECT_TRUE(colourNear(targetPixel(4, 4), 0xFFBFBFBF));
    // Restores the FVF before deleting the vertex shader it replaces.
    device->SetVertexShader(kShaderFvf);
    device->DeleteVertexShader(vertexShader);
    device->DeletePixelShader(shader);
}

// Every stream must be refused and leave the handle at 0; the handle starts at 123 so an untouched
// one is caught. The cases are a vertex-shader version token, version 2.0, an opcode outside the
// set, an opcode only vertex shaders have, a read of t1 that no instruction loads, and texm3x3tex
// without its two pad instructions.
TEST_F(PixelShaderTest, CreateRefusesStreamsThatAreNotValidPixelShaders)
{
    const struct {
        const char* what;
        Tokens tokens;
    } cases[] = {
        {"vertex shader", {D3DVS_VERSION(1, 1), tok::kEndToken}},
        {"ps 2.0", {0xFFFF0200u, tok::kEndToken}},
        {"unknown opcode", {0xFFFF0101u, 0x00000063u, tok::kEndToken}},
        {"vertex opcode", ps(1, {op(Opcode::Rcp, {rD(0), v(0)})})},
        {"t1 read before it is loaded", ps(1, {op(Opcode::Mov, {rD(0), t(1)})})},
        {"texm3x3 out of order",
         ps(1, {op(Opcode::Tex, {tD(0)}), op(Opcode::TexM3x3Tex, {tD(1), t(0)})})},
    };
    for (const auto& c : cases) {
        DWORD handle = 123;
        EXPECT_EQ(device->CreatePixelShader(c.tokens.data(), &handle), D3DERR_INVALIDCALL) << c.what;
        EXPECT_EQ(handle, 0u) << c.what;
    }
    DWORD handle = 0;
    // A null token pointer and a null handle pointer are each refused.
    EXPECT_EQ(device->CreatePixelShader(nullptr, &handle), D3DERR_INVALIDCALL);
    const Tokens valid = ps(1, {op(Opcode::Mov, {rD(0), v(0)})});
    EXPECT_EQ(device->CreatePixelShader(valid.data(), nullptr), D3DERR_INVALIDCALL);
}

// shader + 2 is not a created handle, so Set refuses it. Zero is written to c5 before the shader
// is set; setting the shader loads its def, so c5's blue reads back as 0.75. Red written after the
// set wins, so the draw gives 0xFFFF0000.
TEST_F(PixelShaderTest, HandlesAndConstantsFollowTheDeviceRules)
{
    const DWORD shader = create(ps(1, {def(5, 0.5f, 0.25f, 0.75f, 1.0f), op(Opcode::Mov, {rD(0), c(5)})}));
    EXPECT_EQ(device->SetPixelShader(shader + 2), D3DERR_INVALIDCALL);
    const float zero[4] = {};
    device->SetPixelShaderConstant(5, zero, 1);
    // def values are loaded into the registers when the shader is set; later calls change them.
    ASSERT_EQ(device->SetPixelShader(shader), D3D_OK);
    DWORD bound = 0;
    device->GetPixelShader(&bound);
    EXPECT_EQ(bound, shader);
    float value[4] = {};
    device->GetPixelShaderConstant(5, value, 1);
    EXPECT_EQ(value[2], 0.75f);
    const float override[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    device->SetPixelShaderConstant(5, override, 1);
    EXPECT_TRUE(colourNear(drawBound(), 0xFFFF0000));
    // Registers end at c7, so two registers starting at c7 run past the end and c8 is out of
    // range.
    EXPECT_EQ(device->SetPixelShaderConstant(7, override, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetPixelShaderConstant(8, value, 1), D3DERR_INVALIDCALL);
    // Deleting the bound shader leaves the fixed-function stages; its handle is not reused.
    EXPECT_EQ(device->DeletePixelShader(shader), D3D_OK);
    device->GetPixelShader(&bound);
    EXPECT_EQ(bound, 0u);
    EXPECT_EQ(device->SetPixelShader(shader), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DeletePixelShader(shader), D3DERR_INVALIDCALL);
}

// A state block replays SetPixelShader (which loads the def constants again) and then the
// constants recorded after it.
TEST_F(PixelShaderTest, StateBlocksReplayTheShaderAndItsConstants)
{
    // The block records SetPixelShader, then c6 = 0.25 blue. Red is written to c5 before the block
    // is applied. Replaying SetPixelShader reloads the def (0.5, 0.25, 0.75, 1) over it, and c6
    // follows, so c5 + c6 = (0.5, 0.25, 1.0, 1), giving 0xFF8040FF.
    const DWORD shader = create(ps(1, {def(5, 0.5f, 0.25f, 0.75f, 1.0f), op(Opcode::Add, {rD(0), c(5), c(6)})}));
    const float blue[4] = {0.0f, 0.0f, 0.25f, 0.0f};
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetPixelShader(shader);
    device->SetPixelShaderConstant(6, blue, 1);
    DWORD block = 0;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    // Starts at 1 so the check proves GetPixelShader wrote 0.
    DWORD bound = 1;
    device->GetPixelShader(&bound);
    EXPECT_EQ(bound, 0u);  // recording changed nothing
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    device->SetPixelShaderConstant(5, red, 1);
    ASSERT_EQ(device->ApplyStateBlock(block), D3D_OK);
    device->GetPixelShader(&bound);
    EXPECT_EQ(bound, shader);
    EXPECT_TRUE(colourNear(drawBound(), 0xFF8040FF));
    device->DeleteStateBlock(block);
    device->SetPixelShader(0);
    device->DeletePixelShader(shader);
}

// Shaders survive a device reset, as Direct3D's do; the bound one goes back to none.
using PixelShaderResetTest = GlDeviceTest;
// Reset leaves no shader bound, but the handle still works. The Z state and quad FVF are set again
// before drawing, c0 is set to green after binding, and pixel (32, 32) of the back buffer must
// come out green.
TEST_F(PixelShaderResetTest, ShadersSurviveAReset)
{
    DWORD shader = 0;
    const Tokens tokens = ps(1, {op(Opcode::Mov, {rD(0), c(0)})});
    ASSERT_EQ(device->CreatePixelShader(tokens.data(), &shader), D3D_OK);
    device->SetPixelShader(shader);
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    // Starts at 1 so the check proves GetPixelShader wrote 0.
    DWORD bound = 1;
    device->GetPixelShader(&bound);
    EXPECT_EQ(bound, 0u);
    ASSERT_EQ(device->SetPixelShader(shader), D3D_OK);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    device->SetPixelShaderConstant(0, green, 1);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetVertexShader(kQuadFvf);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    drawQuad(0.0f, 0.0f, 64.0f, 64.0f, 0xFFFFFFFF);
    EXPECT_TRUE(colourNear(pixel(32, 32), 0xFF00FF00));
    EXPECT_EQ(device->DeletePixelShader(shader), D3D_OK);
}

}  // namespace
}  // namespace d3d8test
