// 10 000 DrawIndexedPrimitive calls per frame of a lit, textured 200-triangle mesh (FVF 0x112)
// from one shared vertex and index buffer, the world matrix changing between draws, against
// the same frame drawn straight through OpenGL (static buffers, one uniform update per draw)
// in the same run. Reports both times, their ratio (target at most 1.5) and the number of
// programs the layer generated. The mesh is drawn twice over: through the fixed-function
// pipeline (SetTransform per draw), and through a vertex shader 1.1 on the plain declaration
// (seven constant registers per draw: the transposed world x projection and world matrices).
// Run headless: env -u DISPLAY build/bench/d3d8/bench_d3d8_lit_mesh
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/support/bench_setup.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/matrix_math.h"
#include "platform/d3d8/shader_tokens.h"
#include "platform/win32/window.h"

namespace {

constexpr int kDraws = 10000;
constexpr UINT kWidth = 640;
constexpr UINT kHeight = 480;
constexpr int kGrid = 10;  // 10 x 10 quads: 200 triangles
// 121 vertices and 600 indices, 200 triangles.
constexpr int kVertices = (kGrid + 1) * (kGrid + 1);
constexpr int kIndices = kGrid * kGrid * 6;

// 32 bytes per vertex: position at 0, normal at 12, texture coordinates at 24, the offsets the GL
// attribute calls use.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// A small bumpy sheet facing the eye, 0.1 units across.
std::vector<Vertex> meshVertices()
{
    std::vector<Vertex> v;
    for (int y = 0; y <= kGrid; ++y)
        for (int x = 0; x <= kGrid; ++x) {
            const float fx = float(x) / kGrid, fy = float(y) / kGrid;
            // Normals lean in x by 0.3 * (fx - 0.5) and point along -z, towards the eye. They are
            // not normalised here; the GL shader normalises after the world transform.
            v.push_back({fx * 0.1f - 0.05f, fy * 0.1f - 0.05f, 0.0f, 0.0f, 0.3f * (fx - 0.5f),
                         -1.0f, fx, fy});
        }
    return v;
}

std::vector<WORD> meshIndices()
{
    std::vector<WORD> i;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            // a and b are a cell's top corners, c and d the ones below. Cell (0, 0) gives a = 0, b
            // = 1, c = 11, d = 12 and the triangles 0-11-1 and 1-11-12.
            const WORD a = WORD(y * (kGrid + 1) + x), b = WORD(a + 1), c = WORD(a + kGrid + 1),
                       d = WORD(c + 1);
            i.insert(i.end(), {a, c, b, b, c, d});
        }
    return i;
}

// Draw n's world matrix: a translation walking over the view at depth 2.
D3DMATRIX worldFor(int n)
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    // The translation sits in the fourth row (row-vector convention): x runs from -1.0 to 0.99, y
    // from -0.75 to 0.74. Draw 1 gives x = -0.63, y = -0.22.
    m._41 = float((n * 37) % 200) / 100.0f - 1.0f;
    m._42 = float((n * 53) % 150) / 100.0f - 0.75f;
    m._43 = 2.0f;
    return m;
}

D3DMATRIX perspective()
{
    // 90 degrees across, near 0.5, far 10, Direct3D's 0..1 depth.
    D3DMATRIX p{};
    const float zf = 10.0f, zn = 0.5f;
    // _11 is _22 scaled by 480 / 640, so pixels stay square.
    p._11 = 0.75f;
    p._22 = 1.0f;
    // z' = z * zf / (zf - zn) - zn * zf / (zf - zn) with w = z: z = 0.5 gives 0, z = 10 gives 10 /
    // 10 = 1, and the mesh at z = 2 lands at (2.105 - 0.526) / 2 = 0.789.
    p._33 = zf / (zf - zn);
    p._34 = 1.0f;
    p._43 = -zn * zf / (zf - zn);
    return p;
}

// The fixed-function lighting of the scene as a vertex shader: c0-c3 transposed world x
// projection, c4-c6 transposed world, c8 the direction towards the light (w 0), c9 the light's
// colour x the material's diffuse, c10 the ambient share.
std::vector<DWORD> litShader()
{
    using namespace d3d8::shader;
    // reg builds a destination token from register type, write mask (0xF for all four lanes) and
    // number; src builds a source token with a swizzle in place of the mask.
    const auto reg = [](RegisterType type, DWORD n, DWORD mask = 0xF) {
        return kParamTokenBit | (DWORD(type) << kRegisterTypeShift) | (mask << kWriteMaskShift) | n;
    };
    const auto src = [](RegisterType type, DWORD n, DWORD swizzle = kIdentitySwizzle) {
        return kParamTokenBit | (DWORD(type) << kRegisterTypeShift) | (swizzle << kSwizzleShift) | n;
    };
    // Replicating x into all four lanes scales the whole colour c9 by the one diffuse term.
    constexpr DWORD kXxxx = 0x00;
    // In order: oPos = v0 times c0-c3; r0.xyz = normal v3 times c4-c6; r1.x = dot(r0, c8), then
    // clamped against c8's w of 0; r2 = c9 * r1.xxxx; oD0 = r2 + c10; oT0.xy = v7.
    return {D3DVS_VERSION(1, 1),
            DWORD(Opcode::M4x4), reg(RegisterType::RastOut, 0), src(RegisterType::Input, 0),
            src(RegisterType::Const, 0),
            DWORD(Opcode::M3x3), reg(RegisterType::Temp, 0, 0x7), src(RegisterType::Input, 3),
            src(RegisterType::Const, 4),
            DWORD(Opcode::Dp3), reg(RegisterType::Temp, 1, 0x1), src(RegisterType::Temp, 0),
            src(RegisterType::Const, 8),
            DWORD(Opcode::Max), reg(RegisterType::Temp, 1, 0x1), src(RegisterType::Temp, 1),
            src(RegisterType::Const, 8, 0xFF),
            DWORD(Opcode::Mul), reg(RegisterType::Temp, 2), src(RegisterType::Const, 9),
            src(RegisterType::Temp, 1, kXxxx),
            DWORD(Opcode::Add), reg(RegisterType::AttrOut, 0), src(RegisterType::Temp, 2),
            src(RegisterType::Const, 10),
            DWORD(Opcode::Mov), reg(RegisterType::TexCrdOut, 0, 0x3), src(RegisterType::Input, 7),
            kEndToken};
}

// m4x4 and m3x3 dot the input with each constant register, so row-vector matrices are sent
// transposed to give v * M.
D3DMATRIX transposed(const D3DMATRIX& m)
{
    D3DMATRIX t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = m.m[c][r];
    return t;
}

class LayerScene {
public:
    LayerScene()
    {
        device_ = createBenchDevice("LumenforgeLitMeshBench", kWidth, kHeight, true, &window_, &d3d_);
        if (!device_)
            return;
        const auto vertices = meshVertices();
        const auto indices = meshIndices();
        // Write-only managed buffers filled once; every draw reads the same 121 vertices and 600
        // indices.
        device_->CreateVertexBuffer(UINT(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY,
                                    kFvf, D3DPOOL_MANAGED, &vertexBuffer_);
        BYTE* data = nullptr;
        vertexBuffer_->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        vertexBuffer_->Unlock();
        device_->CreateIndexBuffer(UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                   D3DPOOL_MANAGED, &indexBuffer_);
        indexBuffer_->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indices.size() * 2);
        indexBuffer_->Unlock();
        device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_);
        D3DLOCKED_RECT locked{};
        texture_->LockRect(0, &locked, nullptr, 0);
        std::memset(locked.pBits, 0xC0, 16 * 16 * 4);
        texture_->UnlockRect(0);

        // Fixed-function state set once: texture modulated by the lit colour, projection, one
        // material and one directional light.
        device_->SetVertexShader(kFvf);
        device_->SetStreamSource(0, vertexBuffer_, sizeof(Vertex));
        device_->SetIndices(indexBuffer_, 0);
        device_->SetTexture(0, texture_);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        const D3DMATRIX projection = perspective();
        device_->SetTransform(D3DTS_PROJECTION, &projection);
        D3DMATERIAL8 material{};
        material.Diffuse = {1.0f, 0.8f, 0.6f, 1.0f};
        material.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
        device_->SetMaterial(&material);
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light.Direction = {0.3f, -0.2f, 1.0f};
        device_->SetLight(0, &light);
        device_->LightEnable(0, TRUE);
        device_->SetRenderState(D3DRS_LIGHTING, TRUE);
        // Render-state ambient 0x40 / 0xFF (about 0.25) times the material ambient 0.2 gives the
        // 0.05 in c10 and the GL shader's 0.2 * 0.25.
        device_->SetRenderState(D3DRS_AMBIENT, 0xFF404040);

        const DWORD declaration[] = {0x20000000, 0x40020000, 0x40020003, 0x40010007, 0xFFFFFFFF};
        const std::vector<DWORD> function = litShader();
        // shader_ stays 0 if creation fails, and ready() checks it.
        device_->CreateVertexShader(declaration, function.data(), &shader_, 0);
        // c8 = light.Direction (0.3, -0.2, 1.0) divided by its length of about 1.063 and negated,
        // pointing towards the light, with w 0. c9 = light diffuse 1 times material diffuse (1,
        // 0.8, 0.6, 1). c10 = 0.05 ambient.
        const float lighting[12] = {-0.28f, 0.19f, -0.94f, 0.0f, 1.0f, 0.8f, 0.6f, 1.0f,
                                    0.05f, 0.05f, 0.05f, 1.0f};
        device_->SetVertexShaderConstant(8, lighting, 3);
    }
    ~LayerScene()
    {
        // The device goes after its resources, the Direct3D object after the device, and the
        // window last.
        for (IUnknown* object : std::initializer_list<IUnknown*>{texture_, indexBuffer_,
                                                               vertexBuffer_, device_, d3d_})
            if (object)
                object->Release();
        if (window_)
            DestroyWindow(window_);
    }
    bool ready() const { return device_ != nullptr && shader_ != 0; }
    // The downcast relies on the device being the layer's own d3d8::Device; programCount gives the
    // programs generated so far.
    std::size_t programs() const { return static_cast<d3d8::Device*>(device_)->programCount(); }

    void run(bool withShader)
    {
        // The shader handle selects the programmable path, the FVF the fixed-function one; the
        // choice is made again every frame.
        device_->SetVertexShader(withShader ? shader_ : kFvf);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        const D3DMATRIX projection = perspective();
        for (int n = 0; n < kDraws; ++n) {
            const D3DMATRIX world = worldFor(n);
            if (withShader) {
                // Two matrices are built but seven registers sent: c0-c3 from the transposed world
                // x projection, c4-c6 the first three rows of the transposed world for m3x3. The
                // c8-c10 set in the constructor stay untouched.
                const D3DMATRIX matrices[2] = {transposed(d3d8::multiply(world, projection)),
                                               transposed(world)};
                device_->SetVertexShaderConstant(0, &matrices[0], 7);
            } else {
                // On the fixed path only the world transform changes between draws.
                device_->SetTransform(D3DTS_WORLD, &world);
            }
            device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, kVertices, 0, kIndices / 3);
        }
        IDirect3DSurface8* back = nullptr;
        device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked{};
        const RECT one{0, 0, 1, 1};
        // Locking one back-buffer pixel waits for the frame to finish rendering.
        back->LockRect(&locked, &one, D3DLOCK_READONLY);
        back->UnlockRect();
        back->Release();
    }

private:
    HWND window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    IDirect3DVertexBuffer8* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer8* indexBuffer_ = nullptr;
    IDirect3DTexture8* texture_ = nullptr;
    DWORD shader_ = 0;
};

// z becomes 2z - w, mapping Direct3D's 0..1 depth onto OpenGL's -1..1 (0.789 becomes 0.579), and y
// is negated.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 12) in vec3 normal;
layout(location = 3) in vec2 coord;
uniform mat4 world;
uniform mat4 projection;
uniform vec3 toLight;
out vec4 vColour;
out vec2 vCoord;
void main() {
    vec4 clip = projection * (world * vec4(position, 1.0));
    gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z - clip.w, clip.w);
    float diffuse = max(dot(normalize(mat3(world) * normal), toLight), 0.0);
    vColour = clamp(vec4(vec3(0.2 * 0.25) + vec3(1.0, 0.8, 0.6) * diffuse, 1.0), 0.0, 1.0);
    vCoord = coord;
})";
const char* const kFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vCoord;
uniform sampler2D tex;
out vec4 fragColor;
void main() { fragColor = texture(tex, vCoord) * vColour; })";

class GlScene {
public:
    GlScene() : gl_(int(kWidth), int(kHeight))
    {
        if (!gl_.ready())
            return;
        program_ = linkProgram(kVertexShader, kFragmentShader);
        world_ = glGetUniformLocation(program_, "world");
        const D3DMATRIX projection = perspective();
        // A D3DMATRIX is passed without transposing: its row-vector layout in memory is the
        // column-major layout GLSL uses for M * v, so the translation in _41.._43 becomes the
        // fourth column.
        glUniformMatrix4fv(glGetUniformLocation(program_, "projection"), 1, GL_FALSE,
                           &projection.m[0][0]);
        glUniform3f(glGetUniformLocation(program_, "toLight"), -0.28f, 0.19f, -0.94f);
        glGenTextures(2, textures_);
        const std::vector<unsigned char> texels(16 * 16 * 4, 0xC0);
        // textures_[1] is the 640 x 480 colour target; textures_[0] is the sampled texture and
        // needs GL_LINEAR, because the default minification filter needs mipmaps.
        glBindTexture(GL_TEXTURE_2D, textures_[1]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(kWidth), GLsizei(kHeight), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, textures_[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     texels.data());
        // A depth-stencil renderbuffer gives the off-screen target the depth test; GL_LEQUAL
        // passes equal depths as well as nearer ones.
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(kWidth),
                              GLsizei(kHeight));
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[1], 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depth_);
        glViewport(0, 0, GLsizei(kWidth), GLsizei(kHeight));
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glGenVertexArrays(1, &vertexArray_);
        glBindVertexArray(vertexArray_);
        glGenBuffers(2, buffers_);
        const auto vertices = meshVertices();
        const auto indices = meshIndices();
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)),
                     vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
        const auto attribute = [](GLuint index, GLint size, std::size_t offset) {
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offset));
        };
        // Locations 0, 12 and 3 match the layout qualifiers of the GL vertex shader.
        attribute(0, 3, 0);
        attribute(12, 3, 12);
        attribute(3, 2, 24);
    }
    ~GlScene()
    {
        if (gl_.ready()) {
            gl_.makeCurrent();
            glDeleteBuffers(2, buffers_);
            glDeleteVertexArrays(1, &vertexArray_);
            glDeleteFramebuffers(1, &framebuffer_);
            glDeleteRenderbuffers(1, &depth_);
            glDeleteTextures(2, textures_);
            glDeleteProgram(program_);
        }
    }
    bool ready() const { return gl_.ready(); }

    void run()
    {
        gl_.makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Each mesh costs one uniform update and one indexed draw from the static buffers.
        for (int n = 0; n < kDraws; ++n) {
            const D3DMATRIX world = worldFor(n);
            glUniformMatrix4fv(world_, 1, GL_FALSE, &world.m[0][0]);
            glDrawElements(GL_TRIANGLES, kIndices, GL_UNSIGNED_SHORT, nullptr);
        }
        unsigned char pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }

private:
    GlWindow gl_;
    GLuint program_ = 0;
    GLint world_ = -1;
    GLuint textures_[2] = {};
    GLuint depth_ = 0;
    GLuint framebuffer_ = 0;
    GLuint vertexArray_ = 0;
    GLuint buffers_[2] = {};
};

LayerScene& layer()
{
    static LayerScene scene;
    return scene;
}

GlScene& gl()
{
    layer();  // starts SDL video through the window layer
    static GlScene scene;
    return scene;
}

// Both frames in turn in every iteration; counters give the milliseconds of each, the ratio
// and the programs the layer generated for the whole run.
void BM_LitMeshLayerVersusOpenGl(benchmark::State& state, bool withShader)
{
    if (!layer().ready() || !gl().ready()) {
        state.SkipWithError("no device, shader or context");
        return;
    }
    double layerSeconds = 0, glSeconds = 0;
    for (auto _ : state) {
        // The layer frame is timed inline with the steady clock; the GL frame is timed through
        // secondsOf.
        const auto start = std::chrono::steady_clock::now();
        layer().run(withShader);
        layerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        glSeconds += secondsOf([] { gl().run(); });
    }
    const double n = double(state.iterations());
    state.counters["layer_ms"] = layerSeconds / n * 1000.0;
    state.counters["gl_ms"] = glSeconds / n * 1000.0;
    state.counters["ratio"] = layerSeconds / glSeconds;
    // Both captures share layer(), so when they run in the registered order, the vertex_shader
    // count includes the programs made during fixed_function.
    state.counters["programs"] = double(layer().programs());
}

// Three iterations for each path, the fixed-function one registered first.
BENCHMARK_CAPTURE(BM_LitMeshLayerVersusOpenGl, fixed_function, false)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LitMeshLayerVersusOpenGl, vertex_shader, true)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
