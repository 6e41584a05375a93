// Fixed-function lighting on the GL device: a rectangle facing the eye, lit per vertex, each
// expected colour worked out from the Direct3D 8 lighting equations.
#include <cmath>
#include <cstring>

#include "tests/unit/platform/d3d8/gl_device_fixture.h"

namespace d3d8test {
namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;

constexpr float kPi = 3.14159265f;

// Fields follow kLitFvf's order: position, normal, diffuse colour.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

D3DLIGHT8 directional(float dx, float dy, float dz, D3DCOLORVALUE diffuse)
{
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = diffuse;
    l.Direction = {dx, dy, dz};
    return l;
}

// A light on the axis 1.5 in front of the rectangle at z = 0.5: every corner lies sqrt 6
// away, at cos = 2 / sqrt 6 from the axis.
D3DLIGHT8 onAxis(D3DLIGHTTYPE type, float range, float a0, float a1)
{
    D3DLIGHT8 l{};
    l.Type = type;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    l.Position = {0.0f, 0.0f, -1.5f};
    l.Direction = {0.0f, 0.0f, 1.0f};
    l.Range = range;
    l.Attenuation0 = a0;
    l.Attenuation1 = a1;
    l.Falloff = 1.0f;
    return l;
}

D3DLIGHT8 spot(float thetaDegrees, float phiDegrees, float falloff)
{
    // Range 10 and a constant attenuation of 1 leave the corners unattenuated, so only the cone
    // and N.L shape the result.
    D3DLIGHT8 l = onAxis(D3DLIGHT_SPOT, 10.0f, 1.0f, 0.0f);
    // Theta and Phi are full cone angles, so the corners, 35.3 degrees off axis, are inside
    // spot(80, 90)'s half angle of 40 and outside spot(20, 60)'s half angle of 30.
    l.Theta = thetaDegrees * kPi / 180.0f;
    l.Phi = phiDegrees * kPi / 180.0f;
    l.Falloff = falloff;
    return l;
}

D3DMATERIAL8 whiteDiffuse()
{
    D3DMATERIAL8 m{};
    m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    return m;
}

struct LightCase {
    const char* name;
    D3DLIGHT8 light;
    D3DMATERIAL8 material;
    float r, g, b;  // expected
    D3DCOLOR ambient = 0;
    bool specular = false;
    bool localViewer = false;
    bool colourVertex = false;
};

class LightingTest : public GlDeviceTest {
protected:
    void SetUp() override
    {
        GlDeviceTest::SetUp();
        device->SetVertexShader(kLitFvf);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
    }

    // Each call sets every state a case uses, so no case inherits another's light, material or
    // flags.
    DWORD drawLit(const LightCase& c)
    {
        device->SetLight(0, &c.light);
        device->LightEnable(0, TRUE);
        device->SetMaterial(&c.material);
        device->SetRenderState(D3DRS_AMBIENT, c.ambient);
        device->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
        device->SetRenderState(D3DRS_LOCALVIEWER, c.localViewer);
        device->SetRenderState(D3DRS_COLORVERTEX, c.colourVertex);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        const D3DCOLOR vertexColour = 0xFF804020;
        // The rectangle spans [-1, 1] with normals toward the eye and fills the target under the
        // default identity transforms; all corners light alike, so the centre pixel equals each
        // corner's colour.
        const LitVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, vertexColour},
                                {1, 1, 0.5f, 0, 0, -1, vertexColour},
                                {-1, -1, 0.5f, 0, 0, -1, vertexColour},
                                {1, -1, 0.5f, 0, 0, -1, vertexColour}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        return pixel(32, 32) | 0xFF000000;  // X8R8G8B8: the stored alpha means nothing
    }
};

DWORD rgb(float r, float g, float b)
{
    // Clamps to [0, 1] and rounds: 0.5 gives 127.5, which rounds to 0x80.
    const auto c = [](float v) { return DWORD(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return 0xFF000000 | c(r) << 16 | c(g) << 8 | c(b);
}

TEST_F(LightingTest, LightKindsAttenuationAndSpotCone)
{
    // The light sits 2 along the axis and sqrt 2 to the side of each corner, so N.L is about
    // 0.816.
    const float cosAxis = 2.0f / std::sqrt(6.0f);
    // Point light: 0.816 / (0.5 + 0.25 * 2.449) gives about 0.734.
    const float attenuated = cosAxis / (0.5f + 0.25f * std::sqrt(6.0f));
    // Between the half angles 20 and 45, (0.816 - 0.707) / (0.940 - 0.707) is about 0.47, raised
    // to the falloff power.
    const float cone = (cosAxis - std::cos(45 * kPi / 180)) /
                       (std::cos(20 * kPi / 180) - std::cos(45 * kPi / 180));
    // Direction (1, 0, 1) meets the normal at 45 degrees; (0, 0, -1) faces away and clamps to 0;
    // range 2 falls short of sqrt 6.
    const float halfSqrt2 = std::sqrt(0.5f);
    const LightCase cases[] = {
        {"directional along the normal", directional(0, 0, 1, {0.5f, 0.25f, 0.75f, 1}),
         whiteDiffuse(), 0.5f, 0.25f, 0.75f},
        {"directional at 45 degrees", directional(1, 0, 1, {0.5f, 0.25f, 0.75f, 1}),
         whiteDiffuse(), 0.5f * halfSqrt2, 0.25f * halfSqrt2, 0.75f * halfSqrt2},
        {"directional from behind", directional(0, 0, -1, {1, 1, 1, 1}), whiteDiffuse(), 0, 0, 0},
        {"point attenuated", onAxis(D3DLIGHT_POINT, 10.0f, 0.5f, 0.25f), whiteDiffuse(),
         attenuated, attenuated, attenuated},
        {"point out of range", onAxis(D3DLIGHT_POINT, 2.0f, 0.5f, 0.25f), whiteDiffuse(), 0, 0, 0},
        {"spot inside theta", spot(80, 90, 1), whiteDiffuse(), cosAxis, cosAxis, cosAxis},
        {"spot between theta and phi", spot(40, 90, 1), whiteDiffuse(), cosAxis * cone,
         cosAxis * cone, cosAxis * cone},
        {"spot falloff 2", spot(40, 90, 2), whiteDiffuse(), cosAxis * cone * cone,
         cosAxis * cone * cone, cosAxis * cone * cone},
        {"spot outside phi", spot(20, 60, 1), whiteDiffuse(), 0, 0, 0},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(colourNear(drawLit(c), rgb(c.r, c.g, c.b)));
    }
}

TEST_F(LightingTest, AmbientEmissiveSpecularAndMaterialSources)
{
    // Zero diffuse leaves only ambient: material ambient times the sum of light and global
    // ambient.
    D3DLIGHT8 ambientLight = directional(0, 0, 1, {0, 0, 0, 0});
    ambientLight.Ambient = {0.25f, 0.25f, 0.25f, 1};
    D3DMATERIAL8 ambientMaterial{};
    ambientMaterial.Ambient = {1.0f, 0.5f, 1.0f, 1};
    D3DMATERIAL8 emissive{};
    emissive.Emissive = {0.2f, 0.4f, 0.6f, 1};
    // These lights have no diffuse, so only the highlight, N.H to the power 10, reaches the pixel.
    D3DLIGHT8 shiny = directional(1, 0, 1, {0, 0, 0, 0});
    shiny.Specular = {1, 1, 1, 1};
    D3DLIGHT8 shinyAhead = directional(0, 0, 1, {0, 0, 0, 0});
    shinyAhead.Specular = {1, 1, 1, 1};
    D3DMATERIAL8 specularMaterial{};
    specularMaterial.Specular = {1, 1, 1, 1};
    specularMaterial.Power = 10.0f;
    // Non-local viewer: H = normalize((-1, 0, -1) / sqrt 2 + (0, 0, -1)), N.H = cos 22.5.
    const float distant = std::pow(std::cos(22.5f * kPi / 180), 10.0f);
    // Local viewer at the origin seen from the corner (1, 1, 0.5), light along -z:
    // H = normalize((0, 0, -1) + (-2, -2, -1) / 3), N.H = sqrt(2/3).
    const float local = std::pow(std::sqrt(2.0f / 3.0f), 10.0f);
    // Trailing fields are in order: global ambient, specular, local viewer, colour vertex.
    const LightCase cases[] = {
        {"global and light ambient", ambientLight, ambientMaterial, 0.25f + 0x40 / 255.0f,
         0.5f * (0.25f + 0x20 / 255.0f), 0.25f + 0x10 / 255.0f, 0x00402010},
        {"emissive", ambientLight, emissive, 0.2f, 0.4f, 0.6f},
        {"specular, distant viewer", shiny, specularMaterial, distant, distant, distant, 0, true},
        {"specular off", shiny, specularMaterial, 0, 0, 0, 0, false},
        {"specular, local viewer", shinyAhead, specularMaterial, local, local, local, 0, true,
         true},
        {"diffuse from the vertex colour", directional(0, 0, 1, {1, 1, 1, 1}), D3DMATERIAL8{},
         0x80 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 0, false, false, true},
        {"vertex colour ignored without COLORVERTEX", directional(0, 0, 1, {1, 1, 1, 1}),
         whiteDiffuse(), 1, 1, 1},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(colourNear(drawLit(c), rgb(c.r, c.g, c.b)));
    }
}

TEST_F(LightingTest, NormalizeNormalsAndDisabledLights)
{
    const LightCase straight{"", directional(0, 0, 1, {0.5f, 0.5f, 0.5f, 1}), whiteDiffuse(), 0, 0,
                             0};
    D3DMATRIX scale{};
    scale._11 = scale._22 = scale._33 = 0.5f;
    scale._44 = 1.0f;
    D3DMATRIX view = scale;  // normals shrink with the view's inverse transpose: doubled
    device->SetTransform(D3DTS_VIEW, &view);
    D3DMATRIX projection{};
    // Scale 2 undoes the view's 0.5 on positions, so the rectangle still fills the target.
    projection._11 = projection._22 = projection._33 = 2.0f;
    projection._44 = 1.0f;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // The doubled normal gives N.L = 2, and 0.5 * 2 = 1.
    EXPECT_TRUE(colourNear(drawLit(straight), rgb(1.0f, 1.0f, 1.0f)));
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    EXPECT_TRUE(colourNear(drawLit(straight), rgb(0.5f, 0.5f, 0.5f)));
    // With no enabled light and no global ambient, the triangle must come out black; the blue
    // clear shows it was drawn.
    device->LightEnable(0, FALSE);
    device->SetRenderState(D3DRS_AMBIENT, 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // The triangle's long edge passes through (1, -1), so it covers the whole [-1, 1] square.
    const LitVertex v[3] = {{-1, 1, 0.5f, 0, 0, -1, 0}, {3, 1, 0.5f, 0, 0, -1, 0},
                            {-1, -3, 0.5f, 0, 0, -1, 0}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3D_OK);
    EXPECT_TRUE(colourNear(pixel(32, 32), 0xFF000000));
}

}  // namespace
}  // namespace d3d8test
