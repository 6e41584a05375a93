// Per-frame cost of the "Blur", "DeformTarget" and "RadialBlur" effects at 1280 x 720 on our
// Direct3D layer, each frame drawn through Effect::render from a 1280 x 720 render-target
// picture, and the Blur frame against a straight OpenGL separable blur of the same radius (two
// passes of one draw each, nine taps with the same weights) in the same run: both times per
// frame and their ratio (target at most 1.3).
// Run headless: env -u DISPLAY build/bench/effects/bench_effects_blur_deform
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <string>

#include "anim/controller_1d.h"
#include "bench/support/bench_show.h"
#include "data/property_set.h"
#include "resources/render_target_library.h"
#include "services/singletons.h"
#include "tests/unit/data/archive_builder.h"
#include "timeline/effect.h"
#include "timeline/effect_registry.h"

namespace {

constexpr UINT kWidth = 1280;
constexpr UINT kHeight = 720;
constexpr float kRadius = 3.0f;

void setInt(PropertySet& set, const std::string& key, std::int32_t value)
{
    set.setBytes(key, &value, sizeof value);
}

// Slot 1 (the blur's intermediate) and slot 2 (the picture the effects read) the size of the
// back buffer; no file textures.
void writeShowFile(const std::filesystem::path& path)
{
    test::ArchiveBuilder archive;
    archive.marker().mainHeader();
    PropertySet targets;
    targets.set("Type", "Targets");
    for (int slot = 0; slot < 3; ++slot)
        setInt(targets, "target" + std::to_string(slot), 5);
    archive.file("targets.bin", test::bytesOf(targets.write()));
    PropertySet list;
    list.set("Type", "TextureList");
    archive.file("textures.bin", test::bytesOf(list.write()));
    archive.end();
    test::writeShow(path, archive.bytes);
}

CommandArgument curve(float value)
{
    Controller1D constant;
    constant.resetToConstant(value);
    return textArgument(constant.writeProps());
}

// A moving curve: 0 at 0 ms to `value` at 1000 ms, so every frame evaluates a new value.
CommandArgument ramp(float value)
{
    PropertySet set;
    set.set("Type", "Controller1D");
    for (int key = 0; key < 2; ++key) {
        PropertySet record;
        const std::int32_t time = key * 1000;
        const std::uint8_t type = 2;
        const float keyValue = key * value, zero = 0.0f;
        record.setBytes("time", &time, 4);
        record.setBytes("type", &type, 1);
        record.setBytes("value", &keyValue, 4);
        record.setBytes("value1", &zero, 4);
        record.setBytes("value2", &zero, 4);
        set.set(std::to_string(key), record.write());
    }
    return textArgument(set.write());
}

// Writes the show's archive into `folder` and returns its path.
std::filesystem::path writtenShow(const test::TempFolder& folder)
{
    writeShowFile(folder / "show");
    return folder / "show";
}

class LayerShow {
public:
    LayerShow()
    {
        if (!show_.ready())
            return;
        drawPicture();
        EffectRegistry& registry = EffectRegistry::instance();
        blur_ = registry.create("Blur", 0, 1 << 30, 0, {textArgument("<Target 2>"), intArgument(1), curve(kRadius)});
        deform_ = registry.create("DeformTarget", 0, 1 << 30, 0,
                                  {intArgument(2), intArgument(2), intArgument(32), floatArgument(1.0f), ramp(90.0f),
                                   intArgument(1000), floatArgument(0.5f), floatArgument(0.0f), floatArgument(0.0f)});
        radial_ = registry.create("RadialBlur", 0, 1 << 30, 0,
                                  {textArgument("<Target 2>"), intArgument(1), intArgument(0), intArgument(8),
                                   ramp(1.2f), curve(0.5f), curve(0.5f), ramp(20.0f)});
    }

    ~LayerShow()
    {
        for (std::unique_ptr<Effect>* effect : {&blur_, &deform_, &radial_}) {
            if (*effect)
                EffectRegistry::instance().remove(**effect);
            effect->reset();
        }
    }

    bool ready() const { return show_.ready() && blur_ && deform_ && radial_; }

    Effect& blur() { return *blur_; }
    Effect& deform() { return *deform_; }
    Effect& radial() { return *radial_; }

    // One frame with the effect on the back buffer.
    void run(Effect& effect, std::int32_t elapsed)
    {
        show_.frame([&] { effect.render(elapsed); });
    }

private:
    // Bars of four colours, so the blurs have edges to soften.
    void drawPicture()
    {
        const TargetEntry& picture = renderTargetLibrary->entry(2);
        show_.device()->SetRenderTarget(picture.colourSurface, picture.depthSurface);
        const D3DCOLOR colours[4] = {0xFFFF4020, 0xFF20C040, 0xFF2040FF, 0xFFFFFFFF};
        for (LONG x = 0; x < LONG(kWidth); x += 40) {
            const D3DRECT bar{x, 0, x + 40, LONG(kHeight)};
            show_.device()->Clear(1, &bar, D3DCLEAR_TARGET, colours[(x / 40) % 4], 1.0f, 0);
        }
        renderTargetLibrary->selectTarget(0, 0, false, false);
    }

    test::TempFolder folder_;
    BenchShow show_{"LumenforgeEffectBench", kWidth, kHeight, writtenShow(folder_)};
    std::unique_ptr<Effect> blur_, deform_, radial_;
};

const char* const kVertexShader = R"(#version 330 core
const vec2 corners[4] = vec2[](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
out vec2 coord;
void main() {
    coord = corners[gl_VertexID] * 0.5 + 0.5;
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
})";

// Nine taps `step` apart with the grey-level weights 39, 34, 30, 25 and 20 (out of 255).
const char* const kFragmentShader = R"(#version 330 core
in vec2 coord;
uniform sampler2D picture;
uniform vec2 step;
out vec4 colour;
void main() {
    const float weight[5] = float[](39.0, 34.0, 30.0, 25.0, 20.0);
    vec3 sum = texture(picture, coord).rgb * weight[0];
    for (int i = 1; i < 5; ++i)
        sum += (texture(picture, coord + float(i) * step).rgb + texture(picture, coord - float(i) * step).rgb) * weight[i];
    colour = vec4(sum / 255.0, 1.0);
})";

// The same blur in straight OpenGL: picture -> intermediate (horizontal) -> destination
// (vertical), each an RGBA8 texture of the screen's size behind a framebuffer.
class GlBlur {
public:
    GlBlur() : gl_(int(kWidth), int(kHeight))
    {
        if (!gl_.ready())
            return;
        program_ = linkProgram(kVertexShader, kFragmentShader);
        glUniform1i(glGetUniformLocation(program_, "picture"), 0);
        step_ = glGetUniformLocation(program_, "step");
        glGenVertexArrays(1, &vertexArray_);
        glBindVertexArray(vertexArray_);
        glGenTextures(3, textures_);
        glGenFramebuffers(3, framebuffers_);
        for (int i = 0; i < 3; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(kWidth), GLsizei(kHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[i], 0);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[0]);
        glClearColor(0.8f, 0.3f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, GLsizei(kWidth), GLsizei(kHeight));
    }

    ~GlBlur()
    {
        if (!gl_.ready())
            return;
        gl_.makeCurrent();
        glDeleteFramebuffers(3, framebuffers_);
        glDeleteTextures(3, textures_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteProgram(program_);
    }

    bool ready() const { return gl_.ready(); }

    void run()
    {
        gl_.makeCurrent();
        pass(textures_[0], framebuffers_[1], kRadius / float(kWidth), 0.0f);
        pass(textures_[1], framebuffers_[2], 0.0f, kRadius / float(kHeight));
        GLubyte pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }

private:
    void pass(GLuint source, GLuint framebuffer, float u, float v)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glBindTexture(GL_TEXTURE_2D, source);
        glUniform2f(step_, u, v);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    GlWindow gl_;
    GLuint program_ = 0;
    GLint step_ = -1;
    GLuint vertexArray_ = 0;
    GLuint textures_[3] = {};
    GLuint framebuffers_[3] = {};
};

LayerShow& layer()
{
    static LayerShow show;
    return show;
}

GlBlur& gl()
{
    layer();  // starts SDL video through the window layer
    static GlBlur blur;
    return blur;
}

// One effect's frame per iteration, elapsed time moving on so animated curves change.
void runEffect(benchmark::State& state, Effect& (LayerShow::*effect)())
{
    if (!layer().ready()) {
        state.SkipWithError("no device or effect");
        return;
    }
    Effect& drawn = (layer().*effect)();
    layer().run(drawn, 0);  // warm: states recorded, programs generated
    std::int32_t elapsed = 0;
    for (auto _ : state)
        layer().run(drawn, elapsed = (elapsed + 17) % 1000);
}

void BM_Blur(benchmark::State& state) { runEffect(state, &LayerShow::blur); }
void BM_DeformTarget(benchmark::State& state) { runEffect(state, &LayerShow::deform); }
void BM_RadialBlur(benchmark::State& state) { runEffect(state, &LayerShow::radial); }

// Both blurs in turn in every iteration; counters give the milliseconds of each and the ratio.
void BM_BlurLayerVersusOpenGl(benchmark::State& state)
{
    if (!layer().ready() || !gl().ready()) {
        state.SkipWithError("no device, effect or context");
        return;
    }
    layer().run(layer().blur(), 0);
    gl().run();
    double layerSeconds = 0, glSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        layer().run(layer().blur(), 0);
        layerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        gl().run();
        glSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double n = double(state.iterations());
    state.counters["layer_ms"] = layerSeconds / n * 1000.0;
    state.counters["gl_ms"] = glSeconds / n * 1000.0;
    state.counters["ratio"] = layerSeconds / glSeconds;
}

BENCHMARK(BM_Blur)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_DeformTarget)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_RadialBlur)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_BlurLayerVersusOpenGl)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
