// Whole frames at 1280 x 720 on our Direct3D layer (llvmpipe when run headless): an empty
// frame as the baseline, the Scroll effect scrolling at 16 ms a frame (a new page about once
// a second), the Scroll effect rebuilding its three pages every frame (the frame after a
// device reset), and StencilWorks preparing a masked or a plain stencil bit with a Fade
// drawn through it. Each frame ends by reading one back-buffer pixel, so the GPU work counts.
// Run headless: env -u DISPLAY build/bench/effects/bench_effects_scroll_stencil
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/controller_1d.h"
#include "bench/support/bench_show.h"
#include "data/property_set.h"
#include "resources/render_target_library.h"
#include "resources/texture_library.h"
#include "services/singletons.h"
#include "tests/unit/data/archive_builder.h"
#include "timeline/effect.h"
#include "timeline/effect_registry.h"

namespace {

constexpr UINT kWidth = 1280;
constexpr UINT kHeight = 720;
constexpr UINT kMaskSize = 256;

// The integer is stored as its four raw bytes.
void setInt(PropertySet& set, const std::string& key, std::int32_t value)
{
    set.setBytes(key, &value, sizeof value);
}

// A 32-bit TGA whose alpha rises from left to right.
test::Bytes gradientMask()
{
    // In the 18-byte TGA header, image type 2 is uncompressed true colour and width and height go
    // little-endian into bytes 12 to 15 (256 becomes 0x00, 0x01). The pixels are 32 bits, and
    // descriptor 0x28 means 8 alpha bits with a top-left origin.
    test::Bytes bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = bytes[14] = std::uint8_t(kMaskSize & 0xFF);
    bytes[13] = bytes[15] = std::uint8_t(kMaskSize >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (UINT y = 0; y < kMaskSize; ++y)
        for (UINT x = 0; x < kMaskSize; ++x)
            bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, std::uint8_t(x)});
    return bytes;
}

std::string creditsText()
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += i % 5 == 4 ? "\r\n" : "A line of the closing credits, number " + std::to_string(i) + "\r\n";
    return text;
}

void writeShowFile(const std::filesystem::path& path)
{
    test::ArchiveBuilder archive;
    archive.marker().mainHeader();
    PropertySet targets;
    targets.set("Type", "Targets");
    setInt(targets, "target0", 5);
    archive.file("targets.bin", test::bytesOf(targets.write()));
    PropertySet texture;
    texture.set("Type", "Texture");
    texture.set("filename", "mask.tga");
    setInt(texture, "texture_format", 1);
    PropertySet list;
    list.set("Type", "TextureList");
    // The texture list's entry 0 names mask.tga, and ready() checks that this texture loaded
    // before any benchmark runs.
    list.set("0", texture.write());
    archive.file("textures.bin", test::bytesOf(list.write()));
    archive.file("mask.tga", gradientMask());
    archive.file("credits.txt", test::bytesOf(creditsText()));
    archive.end();
    test::writeShow(path, archive.bytes);
}

CommandArgument constantCurve(float value)
{
    Controller1D curve;
    curve.resetToConstant(value);
    return textArgument(curve.writeProps());
}

// Writes the show's archive into `folder` and returns its path.
std::filesystem::path writtenShow(const test::TempFolder& folder)
{
    writeShowFile(folder / "show");
    return folder / "show";
}

// folder_ is declared before show_, so the folder exists when writtenShow fills it during show_'s
// construction, and it is removed only after show_ is gone.
class Show {
public:
    ~Show()
    {
        // Each effect is taken out of the registry here, before the member vector destroys it.
        for (const auto& effect : effects_)
            EffectRegistry::instance().remove(*effect);
    }
    bool ready() const { return show_.ready() && textureLibrary->find("mask.tga"); }

    Effect& effect(const std::string& kind, const CommandArguments& parameters)
    {
        // The effect spans 0 to 1 << 30 ms, far beyond any run. The returned reference stays valid
        // as the vector grows, because each effect lives behind its own unique_ptr.
        effects_.push_back(EffectRegistry::instance().create(kind, 0, 1 << 30, 0, parameters));
        return *effects_.back();
    }

    void frame(const std::function<void()>& draw) { show_.frame(draw); }

private:
    test::TempFolder folder_;
    BenchShow show_{"LumenforgeEffectsBench", kWidth, kHeight, writtenShow(folder_)};
    std::vector<std::unique_ptr<Effect>> effects_;
};

Show& show()
{
    // One show is shared by all benchmarks; effects that any benchmark adds stay registered in it
    // until it is destroyed at program exit.
    static Show instance;
    return instance;
}

void runFrames(benchmark::State& state, const std::function<void(std::int32_t)>& draw)
{
    if (!show().ready()) {
        state.SkipWithError("no device or mask texture");
        return;
    }
    std::int32_t elapsed = 0;
    show().frame([&] { draw(elapsed); });  // warm: states recorded, programs generated
    for (auto _ : state) {
        // Elapsed time advances 16 ms per frame, so animated effects see a new time in every
        // frame.
        elapsed += 16;
        show().frame([&] { draw(elapsed); });
    }
}

void BM_EmptyFrame(benchmark::State& state)
{
    // The baseline only selects render target 0 for the frame and draws nothing.
    runFrames(state, [](std::int32_t) { renderTargetLibrary->selectTarget(0, 0, false, false); });
}

void BM_ScrollFrame(benchmark::State& state)
{
    Effect& scroll = show().effect("Scroll", {textArgument("credits.txt"), intArgument(512), intArgument(0)});
    // Rendering at 1000 ms plus the elapsed time starts the scroll one second into the effect.
    runFrames(state, [&](std::int32_t elapsed) { scroll.render(1000 + elapsed); });
}

void BM_ScrollFrameAfterReset(benchmark::State& state)
{
    Effect& scroll = show().effect("Scroll", {textArgument("credits.txt"), intArgument(512), intArgument(0)});
    runFrames(state, [&](std::int32_t elapsed) {
        // Releasing before each render makes the effect rebuild what it holds in every frame, as
        // it must after a device reset.
        scroll.release();
        scroll.render(1000 + elapsed);
    });
}

void BM_StencilWorksMaskedWithFade(benchmark::State& state)
{
    Effect& stencil = show().effect("StencilWorks", {intArgument(1), textArgument("mask.tga"), constantCurve(0.5f)});
    Effect& fade = show().effect("Fade", {intArgument(0xFF0000), constantCurve(0.0f)});
    runFrames(state, [&](std::int32_t elapsed) {
        stencil.render(elapsed);
        fade.render(elapsed);
    });
}

void BM_StencilWorksPlainWithFade(benchmark::State& state)
{
    // Unlike the masked case, no mask texture is named and the curve is 0.
    Effect& stencil = show().effect("StencilWorks", {intArgument(3), textArgument(""), constantCurve(0.0f)});
    Effect& fade = show().effect("Fade", {intArgument(0xFF0000), constantCurve(0.0f)});
    runFrames(state, [&](std::int32_t elapsed) {
        stencil.render(elapsed);
        fade.render(elapsed);
    });
}

// Fade runs alone here, so its cost can be subtracted from the two StencilWorks results.
void BM_FadeOnly(benchmark::State& state)
{
    Effect& fade = show().effect("Fade", {intArgument(0xFF0000), constantCurve(0.0f)});
    runFrames(state, [&](std::int32_t elapsed) { fade.render(elapsed); });
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollFrameAfterReset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StencilWorksMaskedWithFade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StencilWorksPlainWithFade)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
