// The transformed fixed-function pipeline on the GL device: transforms and clip depth, vertex
// and index buffers, vertex blending, fog, texture-coordinate generation and transforms, cube
// textures. Expected colours are worked out from the Direct3D 8 rules in each case.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/unit/platform/d3d8/gl_device_fixture.h"

namespace d3d8test {
namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;

struct ColourVertex {
    float x, y, z;
    D3DCOLOR diffuse;
};
constexpr DWORD kColourFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct TexVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kTexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112

D3DMATRIX identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DMATRIX translation(float x, float y, float z)
{
    D3DMATRIX m = identity();
    m._41 = x, m._42 = y, m._43 = z;
    return m;
}

DWORD bits(float value)
{
    DWORD b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

// Screen pixel of a clip-space point on the 64 x 64 target (Direct3D: +y is up).
UINT column(float x) { return UINT((x + 1.0f) * 32.0f); }
UINT row(float y) { return UINT((1.0f - y) * 32.0f); }

class TransformedTest : public GlDeviceTest {
protected:
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetVertexShader(kColourFvf);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    }

    // Two triangles covering x0..x1, y0..y1 at depth z.
    HRESULT drawRect(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour)
    {
        const ColourVertex v[4] = {{x0, y1, z, colour}, {x1, y1, z, colour},
                                   {x0, y0, z, colour}, {x1, y0, z, colour}};
        return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    }

    template <class T>
    IDirect3DVertexBuffer8* vertexBuffer(const std::vector<T>& data, DWORD fvf)
    {
        IDirect3DVertexBuffer8* vb = nullptr;
        const UINT bytes = UINT(data.size() * sizeof(T));
        EXPECT_EQ(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb),
                  D3D_OK);
        BYTE* p = nullptr;
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, data.data(), bytes);
        vb->Unlock();
        return vb;
    }

    IDirect3DIndexBuffer8* indexBuffer(const std::vector<DWORD>& indices, D3DFORMAT format)
    {
        const UINT size = format == D3DFMT_INDEX16 ? 2 : 4;
        IDirect3DIndexBuffer8* ib = nullptr;
        EXPECT_EQ(device->CreateIndexBuffer(UINT(indices.size()) * size, D3DUSAGE_WRITEONLY, format,
                                            D3DPOOL_MANAGED, &ib),
                  D3D_OK);
        BYTE* p = nullptr;
        ib->Lock(0, 0, &p, 0);
        for (std::size_t i = 0; i < indices.size(); ++i)
            std::memcpy(p + i * size, &indices[i], size);  // little-endian low bytes
        ib->Unlock();
        return ib;
    }
};

TEST_F(TransformedTest, WorldViewAndProjectionPlaceVerticesWithYUp)
{
    const D3DMATRIX world = translation(1.0f, 0.0f, 0.0f);  // -1..0 moves to 0..1
    D3DMATRIX view = identity();
    view._22 = -1.0f;  // the view mirrors y: the upper rectangle lands in the lower half
    D3DMATRIX projection = identity();
    projection._11 = 0.5f;  // 0..1 shrinks to 0..0.5
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    ASSERT_EQ(drawRect(-1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0xFF00FF00), D3D_OK);
    EXPECT_TRUE(colourNear(pixel(column(0.25f), row(-0.5f)), 0xFF00FF00));
    EXPECT_TRUE(colourNear(pixel(column(0.75f), row(-0.5f)), 0xFF000000));
    EXPECT_TRUE(colourNear(pixel(column(0.25f), row(0.5f)), 0xFF000000));
    EXPECT_TRUE(colourNear(pixel(column(-0.5f), row(0.5f)), 0xFF000000));
}

// Clip z runs 0..w and lands in the viewport's MinZ..MaxZ; depth compares against that.
TEST_F(TransformedTest, ClipDepthMapsOntoTheViewportDepthRange)
{
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    struct Case {
        float minZ, maxZ, z, cleared;
        bool drawn;
    } const cases[] = {
        {0.0f, 1.0f, 0.4f, 0.5f, true},  {0.0f, 1.0f, 0.6f, 0.5f, false},
        {0.5f, 1.0f, 0.4f, 0.65f, false}, {0.5f, 1.0f, 0.2f, 0.65f, true},
        {0.0f, 1.0f, -0.1f, 1.0f, false},  // in front of the near plane: clipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " viewport " << c.minZ << ".." << c.maxZ);
        const D3DVIEWPORT8 viewport{0, 0, 64, 64, c.minZ, c.maxZ};
        device->SetViewport(&viewport);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, c.cleared, 0);
        ASSERT_EQ(drawRect(-1.0f, -1.0f, 1.0f, 1.0f, c.z, 0xFFFFFFFF), D3D_OK);
        EXPECT_TRUE(colourNear(pixel(32, 32), c.drawn ? 0xFFFFFFFF : 0xFF000000));
    }
}

TEST_F(TransformedTest, BuffersDrawWithStartVertexIndexSizesAndBaseVertex)
{
    // Vertices 0-3 cover the left half in red, 4-7 the right half in blue.
    const std::vector<ColourVertex> vertices = {
        {-1, 1, 0.5f, 0xFFFF0000}, {0, 1, 0.5f, 0xFFFF0000}, {-1, -1, 0.5f, 0xFFFF0000},
        {0, -1, 0.5f, 0xFFFF0000}, {0, 1, 0.5f, 0xFF0000FF}, {1, 1, 0.5f, 0xFF0000FF},
        {0, -1, 0.5f, 0xFF0000FF}, {1, -1, 0.5f, 0xFF0000FF}};
    IDirect3DVertexBuffer8* vb = vertexBuffer(vertices, kColourFvf);
    ASSERT_EQ(device->SetStreamSource(0, vb, sizeof(ColourVertex)), D3D_OK);

    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
    EXPECT_TRUE(colourNear(pixel(48, 32), 0xFF0000FF));
    EXPECT_TRUE(colourNear(pixel(16, 32), 0xFF000000));

    struct Case {
        D3DFORMAT format;
        UINT baseVertex;
        DWORD expectedLeft, expectedRight;
    } const cases[] = {
        {D3DFMT_INDEX16, 0, 0xFFFF0000, 0xFF000000},
        {D3DFMT_INDEX32, 0, 0xFFFF0000, 0xFF000000},
        {D3DFMT_INDEX16, 4, 0xFF000000, 0xFF0000FF},
        {D3DFMT_INDEX32, 4, 0xFF000000, 0xFF0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " base " << c.baseVertex);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        // Index 9 and 0 lead the buffer so the draw starts at index 2.
        IDirect3DIndexBuffer8* ib = indexBuffer({9, 0, 0, 1, 2, 2, 1, 3}, c.format);
        ASSERT_EQ(device->SetIndices(ib, c.baseVertex), D3D_OK);
        ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 2, 2), D3D_OK);
        EXPECT_TRUE(colourNear(pixel(16, 32), c.expectedLeft));
        EXPECT_TRUE(colourNear(pixel(48, 32), c.expectedRight));
        device->SetIndices(nullptr, 0);
        ib->Release();
    }
    // Reading past the vertex buffer through the base vertex is refused.
    IDirect3DIndexBuffer8* ib = indexBuffer({0, 1, 2, 2, 1, 3}, D3DFMT_INDEX16);
    device->SetIndices(ib, 6);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    device->SetIndices(nullptr, 0);
    ib->Release();
    device->SetStreamSource(0, nullptr, 0);
    vb->Release();
}

TEST_F(TransformedTest, IndexedUserPointerDrawUsesTheTransformedPath)
{
    const ColourVertex v[4] = {{-1, 1, 0.5f, 0xFF00FF00}, {1, 1, 0.5f, 0xFF00FF00},
                               {-1, 0, 0.5f, 0xFF00FF00}, {1, 0, 0.5f, 0xFF00FF00}};
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16,
                                             v, sizeof v[0]),
              D3D_OK);
    EXPECT_TRUE(colourNear(pixel(32, 16), 0xFF00FF00));
    EXPECT_TRUE(colourNear(pixel(32, 48), 0xFF000000));
}

// Each matrix moves x by its own amount; the blended x is the weighted sum, the last weight
// being what the others leave.
TEST_F(TransformedTest, VertexBlendingWeighsTwoThreeAndFourMatrices)
{
    struct BlendVertex {
        float x, y, z;
        float weights[3];
        D3DCOLOR diffuse;
    };
    constexpr DWORD fvf = D3DFVF_XYZB3 | D3DFVF_DIFFUSE;
    const float shifts[4] = {0.0f, 1.0f, 0.5f, -0.25f};
    for (DWORD i = 0; i < 4; ++i) {
        const D3DMATRIX m = translation(shifts[i], 0.0f, 0.0f);
        device->SetTransform(D3DTS_WORLDMATRIX(i), &m);
    }
    struct Case {
        DWORD blend;
        float weights[3];
        float shift;
    } const cases[] = {
        {D3DVBF_DISABLE, {0.5f, 0.5f, 0.0f}, 0.0f},
        {D3DVBF_1WEIGHTS, {0.25f, 0.5f, 0.5f}, 0.75f * 1.0f},
        {D3DVBF_2WEIGHTS, {0.0f, 0.5f, 0.0f}, 0.5f * 1.0f + 0.5f * 0.5f},
        {D3DVBF_3WEIGHTS, {0.0f, 0.0f, 0.5f}, 0.5f * 0.5f + 0.5f * -0.25f},
        {D3DVBF_3WEIGHTS, {0.0f, 0.0f, 0.0f}, -0.25f},
    };
    device->SetVertexShader(fvf);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << c.blend << " shift " << c.shift);
        device->SetRenderState(D3DRS_VERTEXBLEND, c.blend);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        // A rectangle 0.5 wide centred on x = -0.25.
        BlendVertex v[4];
        const float xs[4] = {-0.5f, 0.0f, -0.5f, 0.0f}, ys[4] = {1, 1, -1, -1};
        for (int k = 0; k < 4; ++k) {
            v[k] = BlendVertex{xs[k], ys[k], 0.5f, {}, 0xFFFFFFFF};
            std::memcpy(v[k].weights, c.weights, sizeof v[k].weights);
        }
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        const float centre = -0.25f + c.shift;
        EXPECT_TRUE(colourNear(pixel(column(centre), 32), 0xFFFFFFFF));
        EXPECT_TRUE(colourNear(pixel(column(centre + 0.375f), 32), 0xFF000000));
        EXPECT_TRUE(colourNear(pixel(column(centre - 0.375f), 32), 0xFF000000));
    }
}

// A grey rectangle at eye depth 0.5 in white fog.
TEST_F(TransformedTest, VertexAndTableFogFollowTheirEquations)
{
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    // w = z: table fog reads the eye depth; x and y scale so the rectangle still fills the view.
    D3DMATRIX projection = identity();
    projection._11 = projection._22 = 0.5f;
    projection._34 = 1.0f;
    projection._44 = 0.0f;
    projection._33 = 0.5f;
    struct Case {
        const char* name;
        DWORD tableMode, vertexMode;
        BOOL range;
        float start, end, density;
        float fog;  // fraction of the object's colour kept
    } const cases[] = {
        {"vertex linear", D3DFOG_NONE, D3DFOG_LINEAR, FALSE, 0.0f, 1.0f, 1.0f, 0.5f},
        {"vertex exp", D3DFOG_NONE, D3DFOG_EXP, FALSE, 0.0f, 1.0f, 2.0f, std::exp(-1.0f)},
        {"vertex exp2", D3DFOG_NONE, D3DFOG_EXP2, FALSE, 0.0f, 1.0f, 1.0f, std::exp(-0.25f)},
        // The corners lie sqrt(0.75) from the eye; by depth alone the factor would be 0.71.
        {"vertex linear by range", D3DFOG_NONE, D3DFOG_LINEAR, TRUE, 0.0f,
         2.0f * std::sqrt(0.75f), 1.0f, 0.5f},
        {"table linear", D3DFOG_LINEAR, D3DFOG_NONE, FALSE, 0.25f, 1.25f, 1.0f, 0.75f},
        {"table exp", D3DFOG_EXP, D3DFOG_NONE, FALSE, 0.0f, 1.0f, 3.0f, std::exp(-1.5f)},
        {"table exp2", D3DFOG_EXP2, D3DFOG_LINEAR, FALSE, 0.0f, 1.0f, 2.0f, std::exp(-1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertexMode);
        device->SetRenderState(D3DRS_RANGEFOGENABLE, c.range);
        device->SetRenderState(D3DRS_FOGSTART, bits(c.start));
        device->SetRenderState(D3DRS_FOGEND, bits(c.end));
        device->SetRenderState(D3DRS_FOGDENSITY, bits(c.density));
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        ASSERT_EQ(drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0xFF404040), D3D_OK);
        const DWORD grey = DWORD(std::lround((0x40 / 255.0f * c.fog + (1.0f - c.fog)) * 255.0f));
        EXPECT_TRUE(colourNear(pixel(32, 32), 0xFF000000 | grey << 16 | grey << 8 | grey, 3));
    }
}

// With neither fog mode set the fog factor is the specular alpha: as a pre-transformed or
// unlit vertex carries it, or as lighting leaves it (the material's specular alpha). A 0x40
// grey in white fog keeps `kept` of its colour.
TEST_F(TransformedTest, FogWithoutAModeTakesTheSpecularAlpha)
{
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    const auto expectKept = [this](float kept) {
        const DWORD grey = DWORD(std::lround((0x40 / 255.0f * kept + (1.0f - kept)) * 255.0f));
        EXPECT_TRUE(colourNear(pixel(32, 32), 0xFF000000 | grey << 16 | grey << 8 | grey, 3));
    };
    struct ScreenVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    const ScreenVertex screen[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF404040, 0x40000000},
                                    {63.5f, -0.5f, 0.5f, 1, 0xFF404040, 0x40000000},
                                    {-0.5f, 63.5f, 0.5f, 1, 0xFF404040, 0x40000000},
                                    {63.5f, 63.5f, 0.5f, 1, 0xFF404040, 0x40000000}};
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, screen, sizeof screen[0]), D3D_OK);
    {
        SCOPED_TRACE("pre-transformed");
        expectKept(0x40 / 255.0f);
    }

    struct SpecularVertex {
        float x, y, z;
        D3DCOLOR diffuse, specular;
    };
    const SpecularVertex unlit[4] = {{-1, 1, 0.5f, 0xFF404040, 0xC0000000},
                                     {1, 1, 0.5f, 0xFF404040, 0xC0000000},
                                     {-1, -1, 0.5f, 0xFF404040, 0xC0000000},
                                     {1, -1, 0.5f, 0xFF404040, 0xC0000000}};
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, unlit, sizeof unlit[0]), D3D_OK);
    {
        SCOPED_TRACE("unlit");
        expectKept(0xC0 / 255.0f);
    }

    // No lights: the lit colour is the emissive grey, the specular alpha the material's.
    D3DMATERIAL8 material{};
    material.Emissive = {0x40 / 255.0f, 0x40 / 255.0f, 0x40 / 255.0f, 1.0f};
    material.Specular = {0.0f, 0.0f, 0.0f, 0.5f};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetVertexShader(kColourFvf);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    ASSERT_EQ(drawRect(-1.0f, -1.0f, 1.0f, 1.0f, 0.5f, 0xFFFFFFFF), D3D_OK);
    {
        SCOPED_TRACE("lit");
        expectKept(0.5f);
    }
}

// A 2 x 2 texture: red, green on the top row, blue, white below; point sampled.
class TexCoordTest : public TransformedTest {
protected:
    void SetUp() override
    {
        TransformedTest::SetUp();
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        const DWORD texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels[y], 8);
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        device->SetVertexShader(kTexFvf);
    }
    void TearDown() override
    {
        device->SetTexture(0, nullptr);
        texture->Release();
        TransformedTest::TearDown();
    }

    // The full view with one normal and (u, v) following x and y.
    void drawFull(float nx, float ny, float nz)
    {
        const TexVertex v[4] = {{-1, 1, 0.5f, nx, ny, nz, 0, 0},
                                {1, 1, 0.5f, nx, ny, nz, 1, 0},
                                {-1, -1, 0.5f, nx, ny, nz, 0, 1},
                                {1, -1, 0.5f, nx, ny, nz, 1, 1}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }

    IDirect3DTexture8* texture = nullptr;
};

TEST_F(TexCoordTest, CameraSpaceCoordinatesThroughTheTextureMatrix)
{
    // (x, y, z, 1) -> (0.5 x + 0.5, 0.5 - 0.5 y): the generated vector's fourth row translates.
    D3DMATRIX toTexture = identity();
    toTexture._11 = 0.5f, toTexture._22 = -0.5f, toTexture._41 = 0.5f, toTexture._42 = 0.5f;
    device->SetTransform(D3DTS_TEXTURE0, &toTexture);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    const float n = 0.5f, nz = -std::sqrt(0.5f);
    struct Case {
        const char* name;
        DWORD generate;
        float nx, ny, nz;
        UINT x, y;
        DWORD expected;
    } const cases[] = {
        {"position top left", D3DTSS_TCI_CAMERASPACEPOSITION, 0, 0, -1, 16, 16, 0xFFFF0000},
        {"position top right", D3DTSS_TCI_CAMERASPACEPOSITION, 0, 0, -1, 48, 16, 0xFF00FF00},
        {"position bottom left", D3DTSS_TCI_CAMERASPACEPOSITION, 0, 0, -1, 16, 48, 0xFF0000FF},
        {"normal up left", D3DTSS_TCI_CAMERASPACENORMAL, -n, n, nz, 48, 48, 0xFFFF0000},
        {"normal down right", D3DTSS_TCI_CAMERASPACENORMAL, n, -n, nz, 16, 16, 0xFFFFFFFF},
        // N = (1, -1, -3) / sqrt 11 reflects each corner's eye vector; in the lower right
        // quarter the interpolated reflection is about (0.40, -0.40, 0.16): the lower right
        // texel. The mirrored normal gives about (-0.39, 0.39, 0.14) in the upper left quarter.
        {"reflection", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, 1 / std::sqrt(11.0f),
         -1 / std::sqrt(11.0f), -3 / std::sqrt(11.0f), 48, 48, 0xFFFFFFFF},
        {"reflection up left", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, -1 / std::sqrt(11.0f),
         1 / std::sqrt(11.0f), -3 / std::sqrt(11.0f), 16, 16, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.generate);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        drawFull(c.nx, c.ny, c.nz);
        EXPECT_TRUE(colourNear(pixel(c.x, c.y), c.expected));
    }
}

// A 2D set is extended to (u, v, 1, 0), so the third row translates it; PROJECTED divides by
// the last counted component.
TEST_F(TexCoordTest, TextureTransformCountsAndProjection)
{
    struct Case {
        const char* name;
        DWORD flags;
        D3DMATRIX matrix;
        UINT x, y;
        DWORD expected;
    };
    D3DMATRIX shift = identity();
    shift._31 = 0.5f;  // u + 0.5
    D3DMATRIX halfByThird = identity();
    halfByThird._33 = 2.0f;  // q = 2 from the 1 in the third place: u / 2, v / 2
    D3DMATRIX byFourth = identity();
    byFourth._34 = 2.0f, byFourth._44 = 0.0f;  // w = 2 from the 1 in the third place
    const Case cases[] = {
        {"count2 shifts u", D3DTTFF_COUNT2, shift, 16, 16, 0xFF00FF00},
        {"disabled leaves u", D3DTTFF_DISABLE, shift, 16, 16, 0xFFFF0000},
        {"count3 projected halves", D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, halfByThird, 48, 48,
         0xFFFF0000},
        {"count3 unprojected", D3DTTFF_COUNT3, halfByThird, 48, 48, 0xFFFFFFFF},
        {"count4 projected halves", D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, byFourth, 48, 48,
         0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetTransform(D3DTS_TEXTURE0, &c.matrix);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        drawFull(0, 0, -1);
        EXPECT_TRUE(colourNear(pixel(c.x, c.y), c.expected));
    }
}

// Faces +X, -X, +Y, -Y, +Z, -Z.
const DWORD kFaceColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                               0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

// A 2 x 2 cube texture with one colour per face, bound to stage 0 as its only argument.
IDirect3DCubeTexture8* bindFaceCube(IDirect3DDevice8* device)
{
    IDirect3DCubeTexture8* cube = nullptr;
    EXPECT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4,
                            &kFaceColours[face], 4);
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    device->SetTexture(0, cube);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    return cube;
}

TEST_F(TransformedTest, CubeTexturesSampleTheFaceTheCoordinatesPointAt)
{
    IDirect3DCubeTexture8* cube = bindFaceCube(device);
    struct CubeVertex {
        float x, y, z;
        float s, t, r;
    };
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
    const float directions[6][3] = {{1, 0.1f, 0.2f}, {-1, 0.1f, 0.2f}, {0.1f, 1, 0.2f},
                                    {0.1f, -1, 0.2f}, {0.1f, 0.2f, 1},  {0.1f, 0.2f, -1}};
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(testing::Message() << "face " << face);
        const float* d = directions[face];
        const CubeVertex v[4] = {{-1, 1, 0.5f, d[0], d[1], d[2]}, {1, 1, 0.5f, d[0], d[1], d[2]},
                                 {-1, -1, 0.5f, d[0], d[1], d[2]}, {1, -1, 0.5f, d[0], d[1], d[2]}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        EXPECT_TRUE(colourNear(pixel(32, 32), kFaceColours[face]));
    }
    device->SetTexture(0, nullptr);
    cube->Release();
}

// A quad facing the eye (normal -z) at z = 1, spanning y = shift -+ 0.5 off the view axis; the
// projection moves it to the middle of the screen. With E = normalize(-P) each corner reflects
// to (x, y, -z) / |P|, which y dominates: the +Y face above the axis, -Y below. A fixed view
// direction would reflect to -Z everywhere.
TEST_F(TransformedTest, ReflectionVectorsStartFromEachVertexsEyeVector)
{
    IDirect3DCubeTexture8* cube = bindFaceCube(device);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    struct NormalVertex {
        float x, y, z, nx, ny, nz;
    };
    struct Case {
        const char* name;
        BOOL lighting, localViewer;
        float shift;
        DWORD expected;
    } const cases[] = {
        {"unlit, above", FALSE, FALSE, 2.0f, kFaceColours[2]},
        {"unlit, below", FALSE, FALSE, -2.0f, kFaceColours[3]},
        {"lit, distant viewer", TRUE, FALSE, 2.0f, kFaceColours[2]},
        {"lit, local viewer", TRUE, TRUE, -2.0f, kFaceColours[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DMATRIX projection = identity();
        projection._33 = 0.5f;
        projection._42 = -c.shift;
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_LIGHTING, c.lighting);
        device->SetRenderState(D3DRS_LOCALVIEWER, c.localViewer);
        const float y0 = c.shift - 0.5f, y1 = c.shift + 0.5f;
        const NormalVertex v[4] = {{-0.5f, y1, 1, 0, 0, -1}, {0.5f, y1, 1, 0, 0, -1},
                                   {-0.5f, y0, 1, 0, 0, -1}, {0.5f, y0, 1, 0, 0, -1}};
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        // Only the colour is the texture's: lit, the alpha is the material's.
        for (const auto& [x, y] : {std::pair{32u, 32u}, {22u, 22u}, {42u, 42u}})
            EXPECT_TRUE(colourNear(pixel(x, y) | 0xFF000000, c.expected)) << x << "," << y;
    }
    device->SetTexture(0, nullptr);
    cube->Release();
}

}  // namespace
}  // namespace d3d8test
