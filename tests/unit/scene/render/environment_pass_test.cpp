// The environment cube map on the recording device: six faces seen from the centre of the
// reflecting objects and turned with the camera, the reflecting objects left out, faces
// skipped without a cube map or when the device refuses one, and a fresh map every frame.
#include "scene/model/scene.h"
#include "tests/unit/scene/model/scene_model_fixture.h"
#include "tests/unit/scene/render/scene_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using lftest::addCamera;

// A renderable that draws nothing: at every draw it notes the render target, the view, the
// eye constant (c28) and whether depth writes were on.
class FaceProbe final : public RenderableObject {
public:
    struct Seen {
        std::string target;
        D3DXMATRIX view;
        D3DXMATRIX projection;
        D3DXVECTOR3 eye;
        DWORD depthWrite = 0;
    };

    void draw() override
    {
        IDirect3DSurface8* target = nullptr;
        d3dDevice->GetRenderTarget(&target);
        Seen seen;
        seen.target = lftest::resourceName(target);
        target->Release();
        d3dDevice->GetTransform(D3DTS_VIEW, &seen.view);
        d3dDevice->GetTransform(D3DTS_PROJECTION, &seen.projection);
        float eye[4];
        d3dDevice->GetVertexShaderConstant(28, eye, 1);
        seen.eye = D3DXVECTOR3(eye[0], eye[1], eye[2]);
        d3dDevice->GetRenderState(D3DRS_ZWRITEENABLE, &seen.depthWrite);
        draws.push_back(seen);
    }

    std::vector<std::string> targets() const
    {
        std::vector<std::string> names;
        for (const Seen& seen : draws)
            names.push_back(seen.target);
        return names;
    }

    std::vector<Seen> draws;
};

class EnvironmentTrace : public lftest::SceneModelTest {
protected:
    // Material 0 plain; material 1 reflects the cube through a pixel shader's cube stage,
    // which it does with or without a cube map.
    void open(std::int32_t envmapSize)
    {
        addShader("mirror.pso", true);
        openLibraries(envmapSize);
        scene.emplace("test");
        scene->loopLength = 1000;
        scene->params.bg_color = 0x00102030;
        lftest::addMaterials(*scene, 2);
        scene->materials[1].pixel_shader = "mirror.pso";
        scene->materials[1].texcoord1 = 2;
    }

    // A probe in the opaque list, or in the translucent one.
    FaceProbe& addProbe(int material, const D3DXVECTOR3& position, bool translucent = false)
    {
        FaceProbe& probe = lftest::addRoot(*scene, std::make_unique<FaceProbe>());
        lftest::holdAt(probe.tm, position);
        probe.material = &scene->materials[static_cast<std::size_t>(material)];
        (translucent ? scene->translucentObjects : scene->opaqueObjects).push_back(&probe);
        return probe;
    }

    // What the device calls the six faces and the back buffer.
    std::vector<std::string> faceNames(const std::vector<int>& faces) const
    {
        std::vector<std::string> names;
        for (const int face : faces)
            names.push_back(lftest::resourceName(renderTargetLibrary->cubeFace(face)));
        return names;
    }

    std::optional<Scene> scene;
};

D3DXVECTOR3 transformed(const D3DXVECTOR3& v, const D3DXMATRIX& m, bool point)
{
    D3DXVECTOR3 out;
    if (point)
        D3DXVec3TransformCoord(&out, &v, &m);
    else
        D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}

::testing::AssertionResult near(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    if (D3DXVec3Length(&d) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

TEST_F(EnvironmentTrace, FacesLookFromTheCentreAlongTheCamerasAxesWithoutTheReflectingObjects)
{
    open(1);
    // A camera off to the side and above, so its axes are not the world's.
    CameraObject& camera = addCamera(*scene, { 8, 3, -6 }, { 1, 0, 0 });
    FaceProbe& mirrorA = addProbe(1, { 0, 0, 0 });
    FaceProbe& mirrorB = addProbe(1, { 2, 0, 0 });
    FaceProbe& wall = addProbe(0, { 0, 0, 5 });
    FaceProbe& glass = addProbe(0, { 0, 5, 0 }, true);
    device().SetRenderState(D3DRS_ZWRITEENABLE, TRUE); // as the frame's default states leave it
    scene->render(0, 0, 0);

    // Each face once, in order, then the main pass; the mirrors only in the main pass.
    std::vector<std::string> expected = faceNames({ 0, 1, 2, 3, 4, 5 });
    expected.push_back("backbuffer");
    EXPECT_EQ(wall.targets(), expected);
    EXPECT_EQ(glass.targets(), expected);
    EXPECT_EQ(mirrorA.targets(), std::vector<std::string> { "backbuffer" });
    EXPECT_EQ(mirrorB.targets(), std::vector<std::string> { "backbuffer" });
    EXPECT_TRUE(renderTargetLibrary->cubeRendered);

    // Camera-space forward and up of each face (+X, -X, +Y, -Y, +Z, -Z).
    const D3DXVECTOR3 axes[6][2] = { { { 1, 0, 0 }, { 0, 1, 0 } }, { { -1, 0, 0 }, { 0, 1, 0 } },
        { { 0, 1, 0 }, { 0, 0, -1 } }, { { 0, -1, 0 }, { 0, 0, 1 } }, { { 0, 0, 1 }, { 0, 1, 0 } },
        { { 0, 0, -1 }, { 0, 1, 0 } } };
    D3DXMATRIX cameraToWorld;
    D3DXMatrixInverse(&cameraToWorld, nullptr, &camera.trio.view);
    const D3DXVECTOR3 centre(1, 0, 0);
    for (int face = 0; face < 6; ++face) {
        const FaceProbe::Seen& seen = wall.draws[static_cast<std::size_t>(face)];
        EXPECT_TRUE(near(transformed(centre, seen.view, true), { 0, 0, 0 })) << face;
        const D3DXVECTOR3 forward = transformed(axes[face][0], cameraToWorld, false);
        const D3DXVECTOR3 up = transformed(axes[face][1], cameraToWorld, false);
        EXPECT_TRUE(near(transformed(forward, seen.view, false), { 0, 0, 1 })) << face;
        EXPECT_TRUE(near(transformed(up, seen.view, false), { 0, 1, 0 })) << face;
        // Shaders see the viewer at the centre; translucent objects draw without depth writes.
        EXPECT_TRUE(near(seen.eye, centre)) << face;
        EXPECT_EQ(seen.depthWrite, 1u) << face;
        EXPECT_EQ(glass.draws[static_cast<std::size_t>(face)].depthWrite, 0u) << face;
    }
    // The main pass draws through the camera again.
    EXPECT_EQ(D3DXMATRIX(wall.draws.back().view), camera.trio.view);
    EXPECT_TRUE(near(wall.draws.back().eye, { 8, 3, -6 }));
}

TEST_F(EnvironmentTrace, EachFaceIsClearedInTheBackgroundColourAndSeenThroughASquareQuarterTurn)
{
    open(1);
    addCamera(*scene, { 0, 0, -10 }, { 0, 0, 0 }, 60.0f);
    addProbe(1, { 0, 0, 0 });
    FaceProbe& wall = addProbe(0, { 0, 0, 5 });
    scene->render(0, 0, 0);

    const std::string depth = lftest::resourceName(renderTargetLibrary->cubeDepthSurface());
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 0.5f, 60.0f);
    for (int face = 0; face < 6; ++face) {
        const std::vector<std::string> calls = callsFrom("SetRenderTarget(" + faceNames({ face })[0] + ", " + depth + ")");
        ASSERT_GE(calls.size(), 2u) << face;
        EXPECT_EQ(calls[1], "Clear(0, null, 3, 0x00102030, 1, 0)") << face;
        const D3DXMATRIX& seen = wall.draws[static_cast<std::size_t>(face)].projection;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(seen.m[row][column], projection.m[row][column], 1e-5f) << face;
    }
}

TEST_F(EnvironmentTrace, FacesAreSkippedWithoutACubeMapOrWhenTheDeviceRefusesThem)
{
    struct Case {
        std::int32_t envmapSize;
        int refusedFace; // -1: none
        std::vector<int> drawnFaces;
    };
    const Case cases[] = {
        { 1, -1, { 0, 1, 2, 3, 4, 5 } },
        { 2, 3, { 0, 1, 2, 4, 5 } },
        { 0, -1, {} },
    };
    for (const Case& c : cases) {
        scene.reset();
        closeLibraries();
        open(c.envmapSize);
        addCamera(*scene, { 0, 0, -10 }, { 0, 0, 0 });
        addProbe(1, { 0, 0, 0 });
        FaceProbe& wall = addProbe(0, { 0, 0, 5 });
        device().failingRenderTarget = c.refusedFace < 0 ? nullptr : renderTargetLibrary->cubeFace(c.refusedFace);

        ::testing::internal::CaptureStderr();
        scene->render(0, 0, 0);
        const std::string debugOutput = ::testing::internal::GetCapturedStderr();

        std::vector<std::string> expected = faceNames(c.drawnFaces);
        expected.push_back("backbuffer");
        EXPECT_EQ(wall.targets(), expected) << c.envmapSize;
        EXPECT_EQ(debugOutput.find("SetRenderTarget( cube ) failed with error ") != std::string::npos,
            c.refusedFace >= 0)
            << debugOutput;
        EXPECT_EQ(renderTargetLibrary->cubeRendered, c.envmapSize != 0);
        device().failingRenderTarget = nullptr;
    }
}

TEST_F(EnvironmentTrace, TheCubeIsRedrawnInEveryFrameAlsoAtTheSameSceneTime)
{
    open(1);
    addCamera(*scene, { 0, 0, -10 }, { 0, 0, 0 });
    addProbe(1, { 0, 0, 0 });
    FaceProbe& wall = addProbe(0, { 0, 0, 5 });
    for (const std::int32_t time : { 100, 100, 1100 }) {
        wall.draws.clear();
        renderTargetLibrary->cubeRendered = false;
        scene->render(0, 0, time);
        std::vector<std::string> expected = faceNames({ 0, 1, 2, 3, 4, 5 });
        expected.push_back("backbuffer");
        EXPECT_EQ(wall.targets(), expected) << time;
        EXPECT_TRUE(renderTargetLibrary->cubeRendered) << time;
    }
    EXPECT_EQ(scene->lastAnimatedTime, 100);
}

} // namespace
