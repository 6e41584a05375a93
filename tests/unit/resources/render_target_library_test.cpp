/*
 * Checks how RenderTargetLibrary turns a targets.bin description into numbered slots on the
 * fixture's 800 x 600 trace device. Slot 0 is the back buffer, later slots are offscreen targets
 * sized by kind codes, and settings add letterboxing and an environment cube map. Each test adds
 * files, calls openArchive, and only then builds the library. The trace device records calls, so
 * tests clear its log before the step they check.
 */
#include "resources/render_target_library.h"

#include "resources/texture_library.h"
#include "resource_fixture.h"

#include <gtest/gtest.h>

namespace {

using lftest::ResourceFixture;
using lftest::setInt;

class RenderTargetLibraryTest : public ResourceFixture {
protected:
    // A targets.bin with the given slot kinds (index 0 first) and settings.
    void describeTargets(std::vector<std::int32_t> kinds, std::int32_t cinemascope = 0, std::int32_t envmap = 0)
    {
        // Keys are target0, target1 and so on, so kinds[0] describes slot 0; each integer is
        // stored as raw bytes through setInt.
        PropertySet targets;
        targets.set("Type", "Targets");
        setInt(targets, "cinemascope", cinemascope);
        setInt(targets, "envmap_size", envmap);
        for (std::size_t i = 0; i < kinds.size(); ++i)
            setInt(targets, "target" + std::to_string(i), kinds[i]);
        addFile("targets.bin", targets.write());
    }
};

TEST_F(RenderTargetLibraryTest, WithoutTargetsFileOnlyTheBackBufferExists)
{
    openArchive();
    RenderTargetLibrary library;

    // With no targets.bin the library still holds one slot, the back buffer, with a full-screen
    // viewport, and the device's current render target is that slot's colour surface.
    EXPECT_EQ(library.count(), 1u);
    EXPECT_EQ(library.cubeMap(), nullptr);
    EXPECT_FALSE(library.letterboxed());
    const D3DVIEWPORT8& viewport = library.entry(0).viewport;
    EXPECT_EQ(viewport.Y, 0u);
    EXPECT_EQ(viewport.Width, 800u);
    EXPECT_EQ(viewport.Height, 600u);
    EXPECT_EQ(device().renderTarget(), library.entry(0).colourSurface);
}

TEST_F(RenderTargetLibraryTest, EmptySlotStaysAndSelectingItDoesNothing)
{
    // Kind 0 leaves slot 1 as a placeholder with no surface (targetSizeForKind gives 0 x 0 for
    // it), while kind 3 gives slot 2 a fixed 512 x 512 target.
    describeTargets({0, 0, 3});
    openArchive();
    RenderTargetLibrary library;

    ASSERT_EQ(library.count(), 3u);
    EXPECT_EQ(library.entry(1).colourSurface, nullptr);
    EXPECT_EQ(library.entry(2).width, 512u);
    EXPECT_EQ(library.entry(2).height, 512u);

    device().clearCalls();
    library.selectTarget(1, 0, true, true);
    library.bindTargetTexture(0, 0);
    EXPECT_TRUE(device().calls().empty());
}

TEST_F(RenderTargetLibraryTest, LetterboxCentresTheBackBufferAndTopAlignsOffscreenTargets)
{
    // With only power-of-two textures allowed, the 400 x 225 picture of kind 6 sits in a 512 x 512
    // texture, and textureFraction reports the used part: 400/512 = 0.78125 across, 225/512 ≈ 0.44
    // down.
    device().caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    // cinemascope 1 shrinks the picture to 450 rows centred in 600, so (600 − 450) / 2 = 75 rows
    // of bar above and below.
    describeTargets({0, 6, 3}, 1);
    openArchive();
    RenderTargetLibrary library;

    const D3DVIEWPORT8& screen = library.entry(0).viewport;
    EXPECT_EQ(screen.Y, 75u);
    EXPECT_EQ(screen.Height, 450u);

    // A relative target scales the letterboxed picture, not the full screen: half of 800 x 450 is
    // 400 x 225, and it starts at row 0 instead of being centred.
    const TargetEntry& half = library.entry(1);
    EXPECT_EQ(half.viewport.Y, 0u);
    EXPECT_EQ(half.viewport.Width, 400u);
    EXPECT_EQ(half.viewport.Height, 225u);
    EXPECT_EQ(half.width, 512u);
    EXPECT_EQ(half.height, 512u);
    const TextureFraction fraction = library.textureFraction(1);
    EXPECT_FLOAT_EQ(fraction.u, 400.0f / 512.0f);
    EXPECT_FLOAT_EQ(fraction.v, 225.0f / 512.0f);

    const TargetEntry& fixed = library.entry(2);
    EXPECT_EQ(fixed.viewport.Width, 512u);
    EXPECT_EQ(fixed.viewport.Height, 512u);
}

TEST_F(RenderTargetLibraryTest, ColourClearsOncePerFrameAndClearsTheBars)
{
    describeTargets({0}, 1);
    openArchive();
    RenderTargetLibrary library;

    library.armClears();
    device().clearCalls();
    // Rectangles read x1 y1 x2 y2: the bars are rows 0–75 and 525–600, the picture rows 75–525;
    // the second selection in the same frame clears depth alone.
    library.selectTarget(0, 0xFF102030, false, false);
    library.selectTarget(0, 0xFF405060, true, false);

    // The bars black, the picture with the first user's colour, then only the depth for the
    // second selection.
    EXPECT_EQ(device().callsTo("Clear"),
              (std::vector<std::string>{"Clear(2, {{0 0 800 75} {0 525 800 600}}, 1, 0x00000000, 0, 0)",
                                        "Clear(1, {{0 75 800 525}}, 1, 0xFF102030, 1, 0)",
                                        "Clear(1, {{0 75 800 525}}, 2, 0xFF405060, 1, 0)"}));
}

TEST_F(RenderTargetLibraryTest, ResetCycleRebuildsTheSameSlotsAndTargetTextures)
{
    describeTargets({0, 3, 2});
    addTextureList({});
    openArchive();
    // Both libraries are the fixture's globals, which its destructor deletes; the render targets
    // come first, and "<Target 2>" is expected to hold the very texture of slot 2.
    renderTargetLibrary = new RenderTargetLibrary;
    textureLibrary = new TextureLibrary;

    IDirect3DTexture8* before = renderTargetLibrary->entry(2).texture;
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(textureLibrary->find("<Target 2>")->texture, before);

    renderTargetLibrary->releaseDeviceObjects();
    EXPECT_EQ(renderTargetLibrary->entry(2).texture, nullptr);
    EXPECT_EQ(textureLibrary->find("<Target 2>")->texture, nullptr);

    // Recreating rebuilds the same three slots from the description, kind 3 at 512 and kind 2 at
    // 256, and hands the new texture and its width back to the "<Target 2>" entry.
    renderTargetLibrary->createDeviceObjects();
    ASSERT_EQ(renderTargetLibrary->count(), 3u);
    EXPECT_EQ(renderTargetLibrary->entry(1).width, 512u);
    EXPECT_EQ(renderTargetLibrary->entry(2).width, 256u);
    IDirect3DTexture8* after = renderTargetLibrary->entry(2).texture;
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(textureLibrary->find("<Target 2>")->texture, after);
    EXPECT_EQ(textureLibrary->find("<Target 2>")->width, 256u);
    EXPECT_NE(renderTargetLibrary->entry(0).colourSurface, nullptr);
}

TEST_F(RenderTargetLibraryTest, EnvironmentCubeMapHasSixFaces)
{
    describeTargets({0}, 0, 2);
    openArchive();
    RenderTargetLibrary library;

    ASSERT_NE(library.cubeMap(), nullptr);
    EXPECT_EQ(library.cubeMapSize(), 128u);
    for (int face = 0; face < 6; ++face)
        EXPECT_NE(library.cubeFace(face), nullptr);
    EXPECT_NE(library.cubeDepthSurface(), nullptr);
}

TEST(TargetSizeForKind, CodesGiveSizes)
{
    struct Case {
        std::int32_t kind;
        UINT width, height;
        bool relative;
    };
    // Kinds 1–4 are fixed squares from 128 to 1024; kinds 5–7 are relative to the 800 x 600 screen
    // at full, half and quarter size; 0 and codes outside 0–7 give 0 x 0 and are not relative.
    const Case cases[] = {{0, 0, 0, false},   {1, 128, 128, false}, {2, 256, 256, false}, {3, 512, 512, false},
                          {4, 1024, 1024, false}, {5, 800, 600, true}, {6, 400, 300, true}, {7, 200, 150, true},
                          {8, 0, 0, false},   {-1, 0, 0, false}};
    for (const Case& c : cases) {
        const TargetSize size = targetSizeForKind(c.kind, 800, 600);
        EXPECT_EQ(size.width, c.width) << c.kind;
        EXPECT_EQ(size.height, c.height) << c.kind;
        EXPECT_EQ(size.relative, c.relative) << c.kind;
    }
    EXPECT_EQ(cubeSizeForCode(1), 64u);
    EXPECT_EQ(cubeSizeForCode(4), 512u);
    EXPECT_EQ(cubeSizeForCode(5), 0u);
}

}  // namespace
