// 100 000 DrawPrimitiveUP calls of a textured pre-transformed 16x16 quad, with one state
// change (the bound texture) between draws, against the same draws issued straight through
// OpenGL in the same run (its own context on its own window, a program of the same work).
// The comparison benchmark reports both times and their ratio; the target is at most 1.5.
// Run headless: env -u DISPLAY build/bench/d3d8/bench_d3d8
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/support/bench_setup.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/window.h"

namespace {

// Items processed are counted in draws, so the reported rate is draws per second.
constexpr int kDraws = 100000;
constexpr UINT kWidth = 640;
constexpr UINT kHeight = 480;

// 28 bytes per vertex: position and rhw at 0, colour at 16, texture coordinates at 20. These are
// the offsets the GL side passes to glVertexAttribPointer.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The quad of draw i, walking over the target so no two neighbours overlap exactly.
void quadFor(int i, Vertex out[4])
{
    // Steps of 37 and 53 pixels, modulo 624 and 464, keep each 16-pixel quad inside 640 x 480. The
    // -0.5 is the half-pixel offset of pre-transformed vertices, which the GL vertex shader adds
    // back. Draw 20 sits at x = 740 % 624 - 0.5 = 115.5.
    const float x = float((i * 37) % (kWidth - 16)) - 0.5f;
    const float y = float((i * 53) % (kHeight - 16)) - 0.5f;
    out[0] = {x, y, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, 0.0f};
    out[1] = {x + 16, y, 0.5f, 1.0f, 0xFFFFFFFF, 1.0f, 0.0f};
    out[2] = {x, y + 16, 0.5f, 1.0f, 0xFFFFFFFF, 0.0f, 1.0f};
    out[3] = {x + 16, y + 16, 0.5f, 1.0f, 0xFFFFFFFF, 1.0f, 1.0f};
}

// The layer's side: a device on a window of the window layer.
class LayerScene {
public:
    LayerScene()
    {
        // Without a device ready() returns false and the benchmarks skip; the destructor releases
        // only what exists.
        device_ = createBenchDevice("LumenforgeBench", kWidth, kHeight, false, &window_, &d3d_);
        if (!device_)
            return;
        // Two 16 x 16 textures, filled with 0xFF and 0x80 bytes, alternate between draws, so every
        // draw follows a texture change.
        for (int t = 0; t < 2; ++t) {
            device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures_[t]);
            D3DLOCKED_RECT locked{};
            textures_[t]->LockRect(0, &locked, nullptr, 0);
            std::memset(locked.pBits, t ? 0x80 : 0xFF, 16 * 16 * 4);
            textures_[t]->UnlockRect(0);
        }
        device_->SetVertexShader(kFvf);
        device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
    ~LayerScene()
    {
        // Textures go before the device that made them, the device before the Direct3D object, and
        // the window last.
        for (IDirect3DTexture8* t : textures_)
            if (t)
                t->Release();
        if (device_)
            device_->Release();
        if (d3d_)
            d3d_->Release();
        if (window_)
            DestroyWindow(window_);
    }
    bool ready() const { return device_ != nullptr; }

    void run()
    {
        Vertex quad[4];
        for (int i = 0; i < kDraws; ++i) {
            device_->SetTexture(0, textures_[i & 1]);
            quadFor(i, quad);
            device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        }
        // Wait for the rendering, as the GL side does.
        IDirect3DSurface8* back = nullptr;
        device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked{};
        const RECT one{0, 0, 1, 1};
        // Locking one back-buffer pixel for reading makes the pass wait until the queued draws are
        // done, so the timing covers the rendering.
        back->LockRect(&locked, &one, D3DLOCK_READONLY);
        back->UnlockRect();
        back->Release();
    }

private:
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    IDirect3DTexture8* textures_[2] = {};
};

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
layout(location = 3) in vec2 coord;
uniform vec2 size;
out vec4 vColour;
out vec2 vCoord;
void main() {
    gl_Position = vec4((position.xy + 0.5) / size * 2.0 - 1.0, position.z * 2.0 - 1.0, 1.0);
    vColour = colour;
    vCoord = coord;
})";
const char* const kFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vCoord;
uniform sampler2D tex;
out vec4 fragColor;
void main() { fragColor = texture(tex, vCoord) * vColour; })";

// The same draws through OpenGL: a streaming buffer, a texture switch, a draw.
class GlScene {
public:
    GlScene() : gl_(int(kWidth), int(kHeight))
    {
        if (!gl_.ready())
            return;
        program_ = linkProgram(kVertexShader, kFragmentShader);
        glUniform2f(glGetUniformLocation(program_, "size"), float(kWidth), float(kHeight));
        // textures_[0] and [1] match the layer's two textures, uploaded as BGRA to match A8R8G8B8.
        // textures_[2] is a 640 x 480 colour target attached to the framebuffer, so the draws land
        // off screen.
        glGenTextures(3, textures_);
        for (int t = 0; t < 3; ++t) {
            const GLsizei size = t == 2 ? 0 : 16;
            std::vector<unsigned char> texels(16 * 16 * 4, t ? 0x80 : 0xFF);
            glBindTexture(GL_TEXTURE_2D, textures_[t]);
            // Single-level textures need a non-mipmap minification filter to be complete, and the
            // default filter needs mipmaps.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            if (t == 2)
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(kWidth), GLsizei(kHeight), 0,
                             GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                             texels.data());
        }
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[2], 0);
        glViewport(0, 0, GLsizei(kWidth), GLsizei(kHeight));
        glGenVertexArrays(1, &vertexArray_);
        glBindVertexArray(vertexArray_);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBufferData(GL_ARRAY_BUFFER, kBufferBytes, nullptr, GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        // Passing GL_BGRA as the size reads the four colour bytes in D3DCOLOR order and normalises
        // them to 0..1.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<const void*>(16));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(20));
    }
    ~GlScene()
    {
        if (gl_.ready()) {
            // The objects belong to this window's context, which must be current before they are
            // deleted.
            gl_.makeCurrent();
            glDeleteBuffers(1, &buffer_);
            glDeleteVertexArrays(1, &vertexArray_);
            glDeleteFramebuffers(1, &framebuffer_);
            glDeleteTextures(3, textures_);
            glDeleteProgram(program_);
        }
    }
    bool ready() const { return gl_.ready(); }

    void run()
    {
        // The layer's pass may have left another context current.
        gl_.makeCurrent();
        Vertex quad[4];
        std::size_t offset = 0;
        for (int i = 0; i < kDraws; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures_[i & 1]);
            quadFor(i, quad);
            // When the next 112-byte quad does not fit, the buffer is re-specified, so writing
            // need not wait for draws still reading the old storage. 4 MiB holds 37 449 quads, so
            // a pass of 100 000 draws does this twice.
            if (offset + sizeof quad > kBufferBytes) {
                glBufferData(GL_ARRAY_BUFFER, kBufferBytes, nullptr, GL_STREAM_DRAW);
                offset = 0;
            }
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), sizeof quad, quad);
            // offset is always a multiple of 112, so dividing by 28 gives the quad's first vertex.
            glDrawArrays(GL_TRIANGLE_STRIP, GLint(offset / sizeof(Vertex)), 4);
            offset += sizeof quad;
        }
        unsigned char pixel[4];
        // Reading one pixel waits for the draws to finish, as the layer's back-buffer lock does.
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }

private:
    static constexpr std::size_t kBufferBytes = 4u << 20;
    GlWindow gl_;
    GLuint program_ = 0;
    GLuint textures_[3] = {};
    GLuint framebuffer_ = 0;
    GLuint vertexArray_ = 0;
    GLuint buffer_ = 0;
};

// A function-local static builds each scene once, on first use, for every benchmark in the run.
LayerScene& layer()
{
    static LayerScene scene;
    return scene;
}

GlScene& gl()
{
    // The layer's static finishes construction first, so it is destroyed after the GL scene.
    layer();  // starts SDL video through the window layer
    static GlScene scene;
    return scene;
}

void BM_LayerDrawPrimitiveUP(benchmark::State& state)
{
    if (!layer().ready()) {
        state.SkipWithError("no Direct3D 8 device");
        return;
    }
    for (auto _ : state)
        layer().run();
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_StraightOpenGl(benchmark::State& state)
{
    if (!gl().ready()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state)
        gl().run();
    state.SetItemsProcessed(state.iterations() * kDraws);
}

// Both passes in turn in every iteration; counters give the seconds of each and the ratio.
void BM_LayerVersusOpenGl(benchmark::State& state)
{
    if (!layer().ready() || !gl().ready()) {
        state.SkipWithError("no device or context");
        return;
    }
    double layerSeconds = 0, glSeconds = 0;
    for (auto _ : state) {
        layerSeconds += secondsOf([] { layer().run(); });
        glSeconds += secondsOf([] { gl().run(); });
    }
    // Both sums cover the same iterations, so the ratio of the sums equals the ratio of the
    // per-pass averages; above 1 means the layer is slower.
    const double n = double(state.iterations());
    state.counters["layer_ms"] = layerSeconds / n * 1000.0;
    state.counters["gl_ms"] = glSeconds / n * 1000.0;
    state.counters["ratio"] = layerSeconds / glSeconds;
}

// MinTime lets the single-side benchmarks repeat passes for at least two seconds; the comparison
// runs exactly five iterations.
BENCHMARK(BM_LayerDrawPrimitiveUP)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StraightOpenGl)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LayerVersusOpenGl)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
