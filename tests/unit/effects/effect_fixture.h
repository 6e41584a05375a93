#pragma once
// Fixture pieces for the effect tests: effects made by name through the registry as Animate
// commands make them, constant curves for their controllers, and the show content that the
// render target and texture libraries read (targets.bin, textures.bin and small pictures),
// installed as the global libraries on whatever device the test installed.
#include "anim/controller_1d.h"
#include "data/data_archive.h"
#include "data/property_set.h"
#include "display/display_context.h"
#include "resources/render_target_library.h"
#include "resources/texture_library.h"
#include "services/singletons.h"
#include "shell/main_loop.h"
#include "tests/support/installed_device.h"
#include "tests/unit/data/archive_builder.h"
#include "tests/unit/platform/d3d8/gl_device_fixture.h"
#include "tests/unit/resources/resource_fixture.h"
#include "timeline/command_argument.h"
#include "timeline/effect.h"
#include "timeline/effect_registry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lftest {

// An effect of the named kind with target `target`, in the registry's live set for the life
// of the object.
class RegisteredEffect {
public:
    RegisteredEffect(const std::string& kind, std::int32_t target, const CommandArguments& parameters)
        : effect(EffectRegistry::instance().create(kind, 0, 100000, target, parameters))
    {
    }
    ~RegisteredEffect()
    {
        if (effect)
            EffectRegistry::instance().remove(*effect);
    }
    RegisteredEffect(const RegisteredEffect&) = delete;
    RegisteredEffect& operator=(const RegisteredEffect&) = delete;

    Effect* operator->() const { return effect.get(); }

    std::unique_ptr<Effect> effect;
};

// The PropertySet text of a Controller1D that holds `value` at every time.
inline CommandArgument constantCurve(float value)
{
    Controller1D curve;
    curve.resetToConstant(value);
    return textArgument(curve.writeProps());
}

// A 32-bit TGA picture stored top row first, from 0xAARRGGBB texels row by row.
inline test::Bytes tgaPicture(std::uint16_t width, std::uint16_t height, const std::vector<D3DCOLOR>& texels)
{
    test::Bytes bytes(18, 0);
    bytes[2] = 2;  // uncompressed true colour
    bytes[12] = static_cast<std::uint8_t>(width);
    bytes[13] = static_cast<std::uint8_t>(width >> 8);
    bytes[14] = static_cast<std::uint8_t>(height);
    bytes[15] = static_cast<std::uint8_t>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;  // eight alpha bits, top row first
    for (const D3DCOLOR texel : texels) {
        std::uint8_t bgra[4];
        std::memcpy(bgra, &texel, 4);  // little-endian ARGB word: B, G, R, A
        bytes.insert(bytes.end(), bgra, bgra + 4);
    }
    return bytes;
}

struct TextureSpec {
    std::string filename;
    test::Bytes picture;
    std::int32_t testingThreshold = 0;
};

// Any other file of the show's archive (a scroller's text, for one).
struct ShowFile {
    std::string name;
    test::Bytes bytes;
};

// The archive and the two resource libraries the effects read. Built by open() on the
// installed device and display context; the libraries and the archive go with the object,
// which must therefore go before the device.
class ShowResources {
public:
    // envmapSize: the "envmap_size" code of the environment cube map (0: none).
    ShowResources(std::vector<std::int32_t> targetKinds, std::int32_t cinemascope,
                  const std::vector<TextureSpec>& textures = {}, const std::vector<ShowFile>& files = {},
                  std::int32_t envmapSize = 0)
    {
        archive.marker().mainHeader();
        PropertySet targets;
        targets.set("Type", "Targets");
        setInt(targets, "cinemascope", cinemascope);
        setInt(targets, "envmap_size", envmapSize);
        for (std::size_t i = 0; i < targetKinds.size(); ++i)
            setInt(targets, "target" + std::to_string(i), targetKinds[i]);
        archive.file("targets.bin", test::bytesOf(targets.write()));

        PropertySet list;
        list.set("Type", "TextureList");
        for (std::size_t i = 0; i < textures.size(); ++i) {
            PropertySet record;
            record.set("Type", "Texture");
            record.set("filename", textures[i].filename);
            setInt(record, "texture_format", 1);  // A8R8G8B8
            setInt(record, "testing_threshold", textures[i].testingThreshold);
            list.set(std::to_string(i), record.write());
            archive.file(textures[i].filename, textures[i].picture);
        }
        archive.file("textures.bin", test::bytesOf(list.write()));
        for (const ShowFile& file : files)
            archive.file(file.name, file.bytes);
        archive.end();

        const std::string path = (folder.path() / "show").string();
        test::writeShow(path, archive.bytes);
        dataArchive = new DataArchive(path.c_str());
        renderTargetLibrary = new RenderTargetLibrary;
        textureLibrary = new TextureLibrary;
    }

    ~ShowResources()
    {
        delete textureLibrary;
        textureLibrary = nullptr;
        delete renderTargetLibrary;
        renderTargetLibrary = nullptr;
        delete dataArchive;
        dataArchive = nullptr;
    }

    ShowResources(const ShowResources&) = delete;
    ShowResources& operator=(const ShowResources&) = delete;

    TargetEntry& target(std::size_t i) const { return renderTargetLibrary->entry(i); }

private:
    test::TempFolder folder;
    test::ArchiveBuilder archive;
};

// Effects drawing on the recording device: an 800 x 600 back buffer, call lines from the
// moment the show's libraries are built.
class EffectTraceTest : public ResourceFixture {
protected:
    void openShow(std::vector<std::int32_t> targetKinds, std::int32_t cinemascope,
                  const std::vector<TextureSpec>& textures = {}, const std::vector<ShowFile>& files = {})
    {
        show.emplace(std::move(targetKinds), cinemascope, textures, files);
        device().clearCalls();
    }

    std::optional<ShowResources> show;
};

// Effects drawing on the real device (off-screen GL): a 64 x 48 back buffer, letterboxed to a
// 64 x 36 picture at rows 6..41 when the show asks for it.
class EffectPixelTest : public d3d8test::GlDeviceTest {
protected:
    static constexpr UINT width = 64, height = 48;
    static constexpr UINT pictureTop = 6, pictureBottom = 42;

    void SetUp() override
    {
        d3d8test::DeviceSetup setup;
        setup.width = width;
        setup.height = height;
        open(setup);
        ASSERT_NE(device, nullptr);
        // Back to the device's own defaults where the base fixture changed them.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        lftest::installDevice(device, params, context);
        context.renderTargetLevels = 1;
    }

    void TearDown() override
    {
        show.reset();
        lftest::uninstallDevice();
        close();
    }

    void openShow(std::vector<std::int32_t> targetKinds, std::int32_t cinemascope,
                  const std::vector<TextureSpec>& textures = {}, const std::vector<ShowFile>& files = {},
                  std::int32_t envmapSize = 0)
    {
        show.emplace(std::move(targetKinds), cinemascope, textures, files, envmapSize);
    }

    // A frame as the main loop starts it, on a back buffer whose letterbox bars are black
    // and whose picture area is `background`. Targets are not cleared again by selection.
    void beginFrame(D3DCOLOR background)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        const D3DVIEWPORT8& viewport = show->target(0).viewport;
        const D3DRECT picture{LONG(viewport.X), LONG(viewport.Y), LONG(viewport.X + viewport.Width),
                              LONG(viewport.Y + viewport.Height)};
        device->Clear(1, &picture, D3DCLEAR_TARGET, background, 1.0f, 0);
        device->BeginScene();
        DefaultFrameStates::instance().apply(0);
    }

    // Ends the frame and reads the back buffer, row 0 first.
    std::vector<DWORD> endFrame()
    {
        device->EndScene();
        IDirect3DSurface8* back = nullptr;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        std::vector<DWORD> pixels = readSurface(back);
        back->Release();
        return pixels;
    }

    static DWORD at(const std::vector<DWORD>& pixels, UINT x, UINT y) { return pixels[y * width + x]; }

    // Every pixel of the frame is black in the letterbox bars and `picture` (0xRRGGBB, give
    // or take rounding) in the picture rows, except the rows of `skippedRows`.
    static ::testing::AssertionResult showsPicture(const std::vector<DWORD>& pixels, D3DCOLOR picture,
                                                   const std::vector<UINT>& skippedRows = {})
    {
        if (pixels.size() != std::size_t(width) * height)
            return ::testing::AssertionFailure() << "no frame read back";
        for (UINT y = 0; y < height; ++y) {
            if (std::find(skippedRows.begin(), skippedRows.end(), y) != skippedRows.end())
                continue;
            const D3DCOLOR expected = (y >= pictureTop && y < pictureBottom) ? picture : 0;
            for (UINT x = 0; x < width; ++x) {
                ::testing::AssertionResult near = d3d8test::colourNear(at(pixels, x, y) & 0xFFFFFF, expected);
                if (!near)
                    return near << " at (" << x << ", " << y << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    DisplayContext context{nullptr};
    std::optional<ShowResources> show;
};

}  // namespace lftest
