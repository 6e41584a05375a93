// The graph walk, force objects, cameras, lights and mapped lights.
#include "scene/model/camera_object.h"
#include "scene/model/light_object.h"
#include "scene/model/mapped_light.h"
#include "scene/model/mesh_object.h"
#include "scene/model/scene_object.h"
#include "tests/unit/scene/model/scene_model_fixture.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

using lftest::placeAt;
using lftest::placeRolledAt;
using lftest::updateAll;

// Shared by the view, projection and billboard calls and by the checks that a matrix comes back
// unchanged.
const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// Moves ownership of the child into the parent's list and hands back a reference typed as the
// child's own class, so the test can place it afterwards; the reference stays valid when the
// vector grows, because only the owning pointers move.
template <class T> T& addChild(SceneObject& parent, std::unique_ptr<T> child)
{
    T& added = *child;
    parent.children.push_back(std::move(child));
    return added;
}

::testing::AssertionResult near(
    const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-4f)
{
    // Each component is compared on its own with an inclusive absolute tolerance, and a failure
    // prints both vectors so a mismatch shows which axis is off.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance
        && std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

// D3DXVec3TransformCoord divides by the resulting w, so with a projection matrix the z it returns
// is already the depth after the perspective divide.
D3DXVECTOR3 transformed(const D3DXVECTOR3& point, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &point, &m);
    return out;
}

TEST(SceneGraph, ChildrenTakeTheirParentsWorldAndSiblingsStayApart)
{
    SceneObject parent;
    placeAt(parent, D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(2, 2, 2));
    auto& first = addChild(parent, std::make_unique<SceneObject>());
    placeAt(first, D3DXVECTOR3(1, 0, 0));
    auto& second = addChild(parent, std::make_unique<SceneObject>());
    placeAt(second, D3DXVECTOR3(0, 0, 1));
    auto& grandchild = addChild(first, std::make_unique<SceneObject>());
    placeAt(grandchild, D3DXVECTOR3(0, 1, 0));

    lftest::MatrixStack stack;
    // Parent at (0, 5, 0) scaled by 2: the first child's (1, 0, 0) becomes (2, 5, 0), and the
    // grandchild's (0, 1, 0) is scaled too, giving (2, 7, 0).
    parent.update(0, stack.get());
    EXPECT_TRUE(near(first.worldPosition(), D3DXVECTOR3(2, 5, 0)));
    EXPECT_TRUE(near(second.worldPosition(), D3DXVECTOR3(0, 5, 2))); // not moved by its sibling
    EXPECT_TRUE(near(grandchild.worldPosition(), D3DXVECTOR3(2, 7, 0)));
    EXPECT_TRUE(D3DXMatrixIsIdentity(stack.get()->GetTop())); // the walk leaves the stack as it was
}

// Runs `work` on a thread with a small stack (a recursion per level of the graph overflows it).
void onSmallStack(void (*work)())
{
    // A 1 MiB stack is requested; if any setup call fails, the ASSERT returns from this function
    // before a thread is started.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1024 * 1024), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain entry function pthread_create needs; it
    // turns its argument back into `work` and calls it.
    ASSERT_EQ(pthread_create(&thread, &attributes, [](void* argument) -> void* {
        reinterpret_cast<void (*)()>(argument)();
        return nullptr;
    }, reinterpret_cast<void*>(work)), 0);
    // Joining before the attributes are destroyed means the work, and every expectation in it, has
    // finished when the test body ends.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(SceneGraph, TheDeepestParentChainAFileCanHoldUpdatesAndDestroysOnASmallStack)
{
    onSmallStack([] {
        // 16-bit parent indices: 65 533 objects under one root, each one unit above its parent.
        auto root = std::make_unique<SceneObject>();
        SceneObject* deepest = root.get();
        // Together with the root this gives 65 534 objects; the loop below places the root and
        // each intermediate object, and the deepest is placed separately, so every object adds one
        // unit and the deepest ends at y = 65 534.
        for (int i = 0; i < 65533; ++i)
            deepest = &addChild(*deepest, std::make_unique<SceneObject>());
        placeAt(*deepest, D3DXVECTOR3(0, 1, 0));
        for (SceneObject* at = root.get(); at != deepest; at = at->children[0].get())
            placeAt(*at, D3DXVECTOR3(0, 1, 0));
        lftest::MatrixStack stack;
        root->update(0, stack.get());
        EXPECT_EQ(deepest->worldPosition(), D3DXVECTOR3(0, 65534, 0));
        EXPECT_TRUE(D3DXMatrixIsIdentity(stack.get()->GetTop()));
        // The chain is destroyed here, still on the small stack, so a destructor that recursed
        // once per level would overflow as well.
        root.reset();
    });
}

// Parent at (1, 1, 1) with unit scale: the force's origin is the parent's world position and its
// offset is its own local position, (0, 0, 3).
TEST(SceneGraph, ForceObjectsKnowTheirParentsPositionAndTheirOffsetFromIt)
{
    SceneObject parent;
    placeAt(parent, D3DXVECTOR3(1, 1, 1));
    auto& force = addChild(parent, std::make_unique<ForceObject>());
    placeAt(force, D3DXVECTOR3(0, 0, 3));
    updateAll({ &parent });
    EXPECT_TRUE(near(force.origin, D3DXVECTOR3(1, 1, 1)));
    EXPECT_TRUE(near(force.offset, D3DXVECTOR3(0, 0, 3)));
}

// Unplaced, the origin sits at depth 0; placed at z = 7 with a view that translates z by 10, the
// depth is 7 + 10 = 17.
TEST(SceneGraph, BaseViewDepthIsTheViewSpaceDepthOfTheOrigin)
{
    SpriteObject sprite;
    float depth = -1.0f;
    EXPECT_TRUE(sprite.viewDepth(identity, identity, depth));
    EXPECT_EQ(depth, 0.0f);
    placeAt(sprite, D3DXVECTOR3(3, 4, 7));
    updateAll({ &sprite });
    D3DXMATRIX view;
    D3DXMatrixTranslation(&view, 0, 0, 10);
    EXPECT_TRUE(sprite.viewDepth(view, identity, depth));
    EXPECT_EQ(depth, 17.0f);
}

TEST(Cameras, ViewLooksAtTheTargetAndRollsAboutTheViewingDirection)
{
    SceneObject target;
    placeAt(target, D3DXVECTOR3(0, 0, 0));
    updateAll({ &target });
    ViewTrio trio;
    trio.target = &target;

    // Eye at (0, 0, -10) looking at the origin: the target lies 10 units ahead in view space, and
    // world up stays view up.
    buildViewProjection(trio, D3DXVECTOR3(0, 0, -10), 0.0f, 0.7853982f, 1.0f, 100.0f);
    EXPECT_TRUE(near(transformed(D3DXVECTOR3(0, 0, 0), trio.view), D3DXVECTOR3(0, 0, 10)));
    EXPECT_TRUE(near(transformed(D3DXVECTOR3(0, 1, 0), trio.view), D3DXVECTOR3(0, 1, 10)));
    // Near plane 1: a point one unit ahead lies at depth 0, the far plane at depth 1.
    EXPECT_NEAR(transformed(D3DXVECTOR3(0, 0, 1), trio.projection).z, 0.0f, 1e-5f);
    EXPECT_NEAR(transformed(D3DXVECTOR3(0, 0, 100), trio.projection).z, 1.0f, 1e-5f);

    // A quarter turn of roll: world up appears along the view's x axis.
    buildViewProjection(trio, D3DXVECTOR3(0, 0, -10), 1.5707964f, 0.7853982f, 1.0f, 100.0f);
    const D3DXVECTOR3 up = transformed(D3DXVECTOR3(0, 1, 0), trio.view) - D3DXVECTOR3(0, 0, 10);
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-4f);
    EXPECT_NEAR(up.y, 0.0f, 1e-4f);

    // Straight down onto the target: up becomes +Z and the view stays finite.
    buildViewProjection(trio, D3DXVECTOR3(0, 5, 0), 0.0f, 0.7853982f, 1.0f, 100.0f);
    EXPECT_TRUE(near(transformed(D3DXVECTOR3(0, 0, 0), trio.view), D3DXVECTOR3(0, 0, 5)));
    EXPECT_TRUE(near(transformed(D3DXVECTOR3(0, 0, 1), trio.view), D3DXVECTOR3(0, 1, 5)));

    // Without a target nothing changes.
    ViewTrio untargeted;
    untargeted.view = identity;
    buildViewProjection(untargeted, D3DXVECTOR3(0, 0, -10), 0.0f, 0.7853982f, 1.0f, 100.0f);
    EXPECT_EQ(untargeted.view, identity);
}

// The constructor's field of view holds until the update reads the track; the roll goes into
// `roll` and not into `world`, which holds the translation alone.
TEST(Cameras, AnimateTakesTheRollAndFieldOfViewAndOnlyTranslates)
{
    CameraObject camera(0.5f);
    placeRolledAt(camera, D3DXVECTOR3(1, 2, 3), 0.25f);
    EXPECT_EQ(camera.fov, 0.5f);
    camera.fovTrack.resetToConstant(0.9f);
    SceneObject target;
    camera.setTarget(&target);
    updateAll({ &camera });
    EXPECT_EQ(camera.trio.target, &target);
    EXPECT_EQ(camera.roll, 0.25f);
    EXPECT_EQ(camera.fov, 0.9f);
    D3DXMATRIX translated;
    D3DXMatrixTranslation(&translated, 1, 2, 3);
    EXPECT_EQ(camera.world, translated);
}

class LightTest : public lftest::SceneModelTest { };

TEST_F(LightTest, LightsTakeTheirColourPositionAndDirectionTowardsTheTarget)
{
    // A constructed light has a green specular of 1, a range of sqrt(FLT_MAX) and constant
    // attenuation 1.
    const AimedLightObject constructed(D3DLIGHT_SPOT);
    EXPECT_EQ(constructed.light.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(constructed.light.Specular.g, 1.0f);
    EXPECT_EQ(constructed.light.Range, std::sqrt(FLT_MAX));
    EXPECT_EQ(constructed.light.Attenuation0, 1.0f);

    SceneObject target;
    placeAt(target, D3DXVECTOR3(2, 10, 3));
    AimedLightObject directional(D3DLIGHT_DIRECTIONAL);
    placeAt(directional, D3DXVECTOR3(2, 0, 3));
    directional.color.resetToConstant(D3DXVECTOR3(1.0f, 0.5f, 0.0f));
    directional.setTarget(&target);
    PointLightObject point;
    placeAt(point, D3DXVECTOR3(-1, 0, 0));
    // The target is updated before the light that aims at it, so the direction is taken from the
    // target's current position: (2, 10, 3) minus (2, 0, 3).
    updateAll({ &target, &directional, &point });

    const D3DCOLORVALUE diffuse = directional.light.Diffuse;
    EXPECT_EQ((std::vector<float> { diffuse.r, diffuse.g, diffuse.b, diffuse.a }),
        (std::vector<float> { 1.0f, 0.5f, 0.0f, 0.0f }));
    directional.applyLight(3);
    point.applyLight(1);
    D3DLIGHT8 set {};
    device().GetLight(3, &set);
    EXPECT_TRUE(near(set.Direction, D3DXVECTOR3(0, 10, 0))); // not normalised
    EXPECT_TRUE(near(set.Position, D3DXVECTOR3(2, 0, 3)));
    device().GetLight(1, &set);
    EXPECT_TRUE(near(set.Position, D3DXVECTOR3(-1, 0, 0)));
    EXPECT_EQ(set.Type, D3DLIGHT_POINT);
}

TEST(AimedLights, AnAnimatedRollTrackEndsTheShow)
{
    AimedLightObject spot(D3DLIGHT_SPOT);
    // Roll mode is what the loader chooses for an animated roll track.
    placeRolledAt(spot, D3DXVECTOR3(0, 0, 0));
    const char* raised = nullptr;
    try {
        updateAll({ &spot });
    } catch (const char* text) {
        raised = text;
    }
    ASSERT_NE(raised, nullptr);
    EXPECT_STREQ(raised, "TM controller cannot apply roll rotation because it is improperly used");
}

// shadow_type is written under light_type only; when a record holds both keys, reading takes
// shadow_type, and a record whose Type string differs leaves the defaults (texture "spot.dds",
// shadow type 0) in place.
TEST(MappedLightRecord, ShadowTypeIsPreferredToTheOlderKeyAndWrittenUnderIt)
{
    MappedLight written;
    written.texture = "beam.dds";
    written.angle = 0.5f;
    written.shadow_type = 2;
    written.blending_type = 3;
    const PropertySet text(written.writeProps());
    EXPECT_FALSE(text.has("shadow_type"));
    EXPECT_TRUE(text.has("light_type"));

    MappedLight read;
    read.readProps(written.writeProps());
    EXPECT_EQ(read.writeProps(), written.writeProps());

    PropertySet both(written.writeProps());
    lftest::setInt(both, "shadow_type", 1);
    read.readProps(both.write());
    EXPECT_EQ(read.shadow_type, 1);

    PropertySet other(written.writeProps());
    other.set("Type", "Mappedlight");
    MappedLight untouched;
    untouched.readProps(other.write());
    EXPECT_EQ(untouched.texture, "spot.dds");
    EXPECT_EQ(untouched.shadow_type, 0);
}

// Each channel is clamped to 0..1 and scaled to 0..255: 1.2 gives 0xFF, 0.5 gives 127.5, rounded
// to 0x80, and -0.1 gives 0, packed as 0x00RRGGBB with the default being white.
TEST(MappedLights, ColourComesFromTheTrackClampedAndRounded)
{
    MappedLightObject light;
    EXPECT_EQ(light.color, 0x00FFFFFFu);
    placeRolledAt(light, D3DXVECTOR3(0, 0, 0), 0.5f);
    light.colorTrack.resetToConstant(D3DXVECTOR3(1.2f, 0.5f, -0.1f));
    updateAll({ &light });
    EXPECT_EQ(light.color, 0x00FF8000u);
    EXPECT_EQ(light.roll, 0.5f);
}

using BeamTest = lftest::SceneModelTest;

TEST_F(BeamTest, TheBeamIsAsWideAsTheSceneFilesConeAtTheTarget)
{
    // The texture must be listed before openLibraries, which packs only the content listed so far.
    addTexture("spot.dds");
    openLibraries();
    SceneObject target;
    placeAt(target, D3DXVECTOR3(10, 0, 0));
    MappedLightObject light;
    placeRolledAt(light, D3DXVECTOR3(0, 0, 0));
    light.setTarget(&target);
    // pi/4 gives a tangent of 1, so at the target ten units away the beam spreads ten units to
    // each side: the far corners differ by (0, 20, 0) and both lie at x = 10.
    light.tanHalfAngle = std::tan(1.5707964 / 2);
    light.params.angle = 0.1f; // a later change of the record does not narrow the beam
    updateAll({ &target, &light });
    computeBillboardBasis(identity);

    // Shadow type 0 draws nothing; type 3 draws one triangle from the light to the two far
    // corners, with spot.dds bound at stage 0 and an identity world transform.
    light.params.shadow_type = 0;
    light.draw();
    EXPECT_TRUE(device().draws().empty());

    light.params.shadow_type = 3;
    light.draw();
    ASSERT_EQ(device().draws().size(), 1u);
    const lftest::TraceDraw& beam = device().draws()[0];
    EXPECT_EQ(beam.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(beam.primitiveCount, 1u);
    EXPECT_EQ(beam.vertexShader, plainMeshFvf);
    SceneVertex v[3];
    ASSERT_EQ(beam.vertices.size(), sizeof v);
    std::memcpy(v, beam.vertices.data(), sizeof v);
    EXPECT_TRUE(near(v[0].position, D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(near(v[1].position - v[2].position, D3DXVECTOR3(0, 20, 0)));
    EXPECT_TRUE(near(v[1].position + v[2].position, D3DXVECTOR3(20, 0, 0)));
    EXPECT_TRUE(near(v[1].normal, D3DXVECTOR3(0, 0, -1)));
    EXPECT_EQ((std::vector<float> { v[1].u, v[1].v, v[2].u, v[2].v }), (std::vector<float> { 1, 0, 0, 1 }));
    EXPECT_EQ(device().texture(0), textureLibrary->find("spot.dds")->texture);
    EXPECT_EQ(device().transform(D3DTS_WORLD), identity);
}

} // namespace
