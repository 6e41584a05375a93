// 1 000 textured, lit meshes of 200 triangles each (four materials, one texture, one
// directional light), the camera swaying a little every frame so the scene animates and is
// culled and sorted anew, drawn through Scene::render on our Direct3D layer, against the same
// frame drawn straight through OpenGL (static buffers, the same per-vertex lighting, one
// uniform update per mesh, meshes pre-grouped by material) in the same run. Reports both times
// per frame and their ratio (target at most 1.3).
// Run headless: env -u DISPLAY build/bench/scene/bench_scene_render
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/support/bench_show.h"
#include "data/property_set.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/math.h"
#include "resources/texture_library.h"
#include "scene/model/camera_object.h"
#include "scene/model/light_object.h"
#include "scene/model/mesh_object.h"
#include "scene/model/scene.h"
#include "scene/model/scene_library.h"
#include "services/singletons.h"
#include "services/state_block_cache.h"
#include "tests/unit/data/archive_builder.h"

namespace {

// Two function-local singletons draw one animated frame each: LayerScene builds the show, one
// shared vertex and index buffer pair, and a scene graph of an origin, a camera, a light and the
// meshes; GlScene builds a program, an offscreen framebuffer, static buffers and a material-sorted
// draw order. Both take their geometry, positions, materials and eye from the same free helpers,
// so the two frames match. gl() constructs the layer side first, so the layer side exists before
// any GL object is made. The benchmark warms each side once, then alternates them per iteration,
// adding each frame's wall and CPU time into its own FrameTimes.
constexpr UINT kWidth = 640;
constexpr UINT kHeight = 480;
constexpr int kColumns = 40, kRows = 25; // 1 000 meshes
constexpr int kMaterials = 4;
constexpr int kGrid = 10; // 10 x 10 quads: 200 triangles
// 11 x 11 = 121 vertices and 10 x 10 x 6 = 600 indices, two triangles per quad.
constexpr int kVertices = (kGrid + 1) * (kGrid + 1);
constexpr int kIndices = kGrid * kGrid * 6;
constexpr float kFov = 0.7853982f, kFar = 1000.0f;
const D3DXVECTOR3 kLightPosition(-3, 2, -10); // shining at the origin
constexpr D3DCOLOR kAmbientColour = 0x00404040;
// The per-channel fraction of kAmbientColour, whose channels are each 0x40 = 64; the GL side
// scales the material colour by it to form its ambient term.
constexpr float kAmbient = 64.0f / 255.0f;

struct Rgb {
    float r, g, b;
};

// A bumpy unit sheet facing -z (FVF 0x112).
std::vector<SceneVertex> sheetVertices()
{
    // Rows run along y and vertices along x, so vertex (x, y) sits at index y * 11 + x, which
    // sheetIndices relies on.
    std::vector<SceneVertex> v;
    for (int y = 0; y <= kGrid; ++y)
        for (int x = 0; x <= kGrid; ++x) {
            const float fx = float(x) / kGrid, fy = float(y) / kGrid;
            // Positions span -0.5 to 0.5 at z = 0, and texture coordinates span 0 to 1. The normal
            // tilts with x and is left unnormalised: it is (-0.15, 0, -1) at the left edge and
            // (0.15, 0, -1) at the right; the GL shader normalises it.
            v.push_back({ { fx - 0.5f, fy - 0.5f, 0.0f }, { 0.3f * (fx - 0.5f), 0.0f, -1.0f }, fx, fy });
        }
    return v;
}

std::vector<WORD> sheetIndices()
{
    std::vector<WORD> i;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            // a is the quad's lower-left corner, b its right neighbour, and c and d the same pair
            // one row up. For x = y = 0 this gives 0, 1, 11, 12 and the triangles (0, 11, 1) and
            // (1, 11, 12). The largest index, 120, fits a WORD.
            const WORD a = WORD(y * (kGrid + 1) + x), b = WORD(a + 1), c = WORD(a + kGrid + 1),
                       d = WORD(c + 1);
            i.insert(i.end(), { a, c, b, b, c, d });
        }
    return i;
}

D3DXVECTOR3 meshPosition(int n)
{
    // Column and row spacing of 1.2 leaves 0.2 between unit sheets and centres the grid: mesh 0
    // sits at (-23.4, -14.4) and mesh 999 at (23.4, 14.4).
    return { float(n % kColumns) * 1.2f - 23.4f, float(n / kColumns) * 1.2f - 14.4f, 0.0f };
}

int meshMaterial(int n)
{
    // Because 7 and 4 share no factor, each material gets 250 meshes. Meshes 0, 1, 2, 3 get
    // materials 0, 3, 2, 1, so neighbours differ.
    return (n * 7) % kMaterials;
}

Rgb materialColour(int m)
{
    // Material 0 is (1, 0.6, 0.5) and material 3 is (0.4, 0.9, 0.5).
    return { 1.0f - 0.2f * float(m), 0.6f + 0.1f * float(m), 0.5f };
}

// Frame f's eye: a small sway in front of the sheets.
D3DXVECTOR3 eyeAt(int frame)
{
    // x stays within ±0.5 and y within ±0.3, at z = -50, which is in front of the sheets' -z
    // faces.
    return { 0.5f * std::sin(float(frame) * 0.1f), 0.3f * std::cos(float(frame) * 0.07f), -50.0f };
}

// Every track is reset to a constant, so the object's placement does not change with scene time.
void holdAt(TmController& tm, const D3DXVECTOR3& position)
{
    tm.position.resetToConstant(position);
    tm.rotation.resetToConstant(D3DXVECTOR3());
    tm.scale.resetToConstant(D3DXVECTOR3(1, 1, 1));
    tm.roll.resetToConstant(0.0f);
    tm.rotationMode = RotationStatic;
}

// A 16 x 16 grey 32-bit TGA picture.
test::Bytes greyPicture()
{
    // An 18-byte header followed by 256 four-byte pixels, 1042 bytes in all.
    test::Bytes bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = bytes[14] = 16;
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int i = 0; i < 16 * 16; ++i)
        bytes.insert(bytes.end(), { 0xC0, 0xC0, 0xC0, 0xFF });
    return bytes;
}

void setInt(PropertySet& set, const std::string& key, std::int32_t value)
{
    // Stores the value's raw bytes in host byte order.
    set.setBytes(key, &value, sizeof value);
}

// The show the libraries read: the back buffer as the only target and one texture.
void writeShowFile(const std::filesystem::path& path)
{
    // The archive is opened with marker and main header first and closed with end before its bytes
    // are written. The texture's filename matches the archive's "grey.tga", which the materials
    // and LayerScene::ready name.
    test::ArchiveBuilder archive;
    archive.marker().mainHeader();
    PropertySet targets;
    targets.set("Type", "Targets");
    setInt(targets, "target0", 5);
    archive.file("targets.bin", test::bytesOf(targets.write()));
    PropertySet texture;
    texture.set("Type", "Texture");
    texture.set("filename", "grey.tga");
    setInt(texture, "texture_format", 1);
    PropertySet list;
    list.set("Type", "TextureList");
    list.set("0", texture.write());
    archive.file("textures.bin", test::bytesOf(list.write()));
    archive.file("grey.tga", greyPicture());
    archive.end();
    test::writeShow(path, archive.bytes);
}

// Writes the show's archive into `folder` and returns its path.
std::filesystem::path writtenShow(const test::TempFolder& folder)
{
    // Called while show_ is initialised, so folder_ must be declared before show_ in LayerScene.
    writeShowFile(folder / "show");
    return folder / "show";
}

class LayerScene {
public:
    LayerScene()
    {
        // With no show, scene_ stays null. ready() then reports false, and run is never reached.
        if (!show_.ready())
            return;
        makeGeometry();
        makeScene();
    }
    ~LayerScene()
    {
        // The scene goes first, while the buffers its meshes point at through geometry_ still
        // exist. The null checks cover a constructor that returned early.
        scene_.reset();
        StateBlockRegistry::instance().releaseAll();
        for (IUnknown* object : std::initializer_list<IUnknown*> { indexBuffer_, vertexBuffer_ })
            if (object)
                object->Release();
    }
    // The show is checked first, so the texture lookup runs only on a ready show.
    bool ready() const { return show_.ready() && textureLibrary->find("grey.tga"); }

    void run(int frame)
    {
        // Only the camera's position is moved per frame. Its target stays on the origin object.
        camera_->tm.position.resetToConstant(eyeAt(frame));
        show_.frame([&] { scene_->render(0, 0, frame); });
    }

private:
    void makeGeometry()
    {
        const auto vertices = sheetVertices();
        const auto indices = sheetIndices();
        // One managed buffer pair serves all 1000 meshes through the shared geometry_ entry.
        // Locking with offset and size 0 maps the whole buffer; the index buffer is 600 x 2 bytes
        // of 16-bit indices.
        show_.device()->CreateVertexBuffer(UINT(vertices.size() * sizeof(SceneVertex)), D3DUSAGE_WRITEONLY,
            plainMeshFvf, D3DPOOL_MANAGED, &vertexBuffer_);
        BYTE* data = nullptr;
        vertexBuffer_->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(SceneVertex));
        vertexBuffer_->Unlock();
        show_.device()->CreateIndexBuffer(
            UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer_);
        indexBuffer_->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indices.size() * 2);
        indexBuffer_->Unlock();
        geometry_ = { vertexBuffer_, indexBuffer_, plainMeshFvf, 0, kVertices, 0, kIndices, 0.7071068f };
    }

    template <class Object> Object& addRoot(std::unique_ptr<Object> object)
    {
        // The reference is taken before the move, because the unique_ptr is empty after it. The
        // heap object stays put while roots grows.
        Object& added = *object;
        scene_->roots.push_back(std::move(object));
        return added;
    }

    void makeScene()
    {
        scene_ = std::make_unique<Scene>("bench");
        // Set far above any frame number the benchmark passes as time.
        scene_->loopLength = 1 << 30;
        scene_->params.ambient_color = kAmbientColour;
        scene_->params.bg_color = 0x00000000;
        for (int m = 0; m < kMaterials; ++m) {
            Material& material = scene_->materials.emplace_back(m);
            const Rgb c = materialColour(m);
            material.setColorsFromFloat(c.r, c.g, c.b, 1.0f);
            material.texture1 = "grey.tga";
        }
        // The origin object is the aim target of both the camera and the light.
        SceneObject& origin = addRoot(std::make_unique<SceneObject>());
        holdAt(origin.tm, D3DXVECTOR3());
        camera_ = &addRoot(std::make_unique<CameraObject>());
        holdAt(camera_->tm, eyeAt(0));
        camera_->tm.rotationMode = RotationRoll;
        camera_->fovTrack.resetToConstant(kFov);
        camera_->farPlane = kFar;
        camera_->setTarget(&origin);
        scene_->cameras.push_back(camera_);
        auto light = std::make_unique<AimedLightObject>(D3DLIGHT_DIRECTIONAL);
        holdAt(light->tm, kLightPosition);
        light->color.resetToConstant(D3DXVECTOR3(1, 1, 1));
        light->setTarget(&origin);
        scene_->lights.push_back(&addRoot(std::move(light)));
        for (int n = 0; n < kColumns * kRows; ++n) {
            MeshObject& mesh = addRoot(std::make_unique<MeshObject>());
            holdAt(mesh.tm, meshPosition(n));
            mesh.geometry = &geometry_;
            // Material addresses are taken only after all four materials exist, and nothing adds
            // materials afterwards.
            mesh.material = &scene_->materials[std::size_t(meshMaterial(n))];
            scene_->opaqueObjects.push_back(&mesh);
        }
    }

    test::TempFolder folder_;
    BenchShow show_ { "LumenforgeSceneBench", kWidth, kHeight, writtenShow(folder_) };
    IDirect3DVertexBuffer8* vertexBuffer_ = nullptr;
    IDirect3DIndexBuffer8* indexBuffer_ = nullptr;
    GeometryEntry geometry_;
    std::unique_ptr<Scene> scene_;
    CameraObject* camera_ = nullptr;
};

// The matrices are D3DX row-major ones uploaded without transposing, so viewProjection * v here
// equals the row-vector product v * M. The output negates y and maps depth 0..w to -w..w; for
// example, clip z = 0 becomes -w. mat3(world) of a pure translation leaves normals unchanged.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 coord;
uniform mat4 world;
uniform mat4 viewProjection;
uniform vec3 toLight;
uniform vec3 diffuse;
uniform vec3 ambient;
out vec4 vColour;
out vec2 vCoord;
void main() {
    vec4 clip = viewProjection * (world * vec4(position, 1.0));
    gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z - clip.w, clip.w);
    float lit = max(dot(normalize(mat3(world) * normal), toLight), 0.0);
    vColour = vec4(clamp(ambient + diffuse * lit, 0.0, 1.0), 1.0);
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
    // linkProgram leaves the program in use, so the light direction set once here persists across
    // frames. tex is never set and so keeps its default unit 0.
    GlScene()
        : gl_(int(kWidth), int(kHeight))
    {
        if (!gl_.ready())
            return;
        program_ = linkProgram(kVertexShader, kFragmentShader);
        world_ = glGetUniformLocation(program_, "world");
        viewProjection_ = glGetUniformLocation(program_, "viewProjection");
        diffuse_ = glGetUniformLocation(program_, "diffuse");
        ambient_ = glGetUniformLocation(program_, "ambient");
        D3DXVECTOR3 toLight;
        const D3DXVECTOR3 direction = -kLightPosition;
        D3DXVec3Normalize(&toLight, &direction);
        // direction = (3, -2, 10), of length sqrt(113) ≈ 10.63, and the uniform is its negation
        // toward the light, ≈ (-0.282, 0.188, -0.941). A sheet's centre normal (0, 0, -1) gets lit
        // ≈ 0.941.
        glUniform3f(glGetUniformLocation(program_, "toLight"), -toLight.x, -toLight.y, -toLight.z);
        makeTargets();
        makeBuffers();
        // Groups meshes by material: 0, 4, …, 996, then 3, 7, …, 999, then the n % 4 == 2 meshes,
        // then n % 4 == 1. A frame therefore changes colour uniforms only four times.
        for (int m = 0; m < kMaterials; ++m)
            for (int n = 0; n < kColumns * kRows; ++n)
                if (meshMaterial(n) == m)
                    order_.push_back(n);
    }
    ~GlScene()
    {
        if (!gl_.ready())
            return;
        // GL deletions act on the current context, so it is made current first.
        gl_.makeCurrent();
        glDeleteBuffers(2, buffers_);
        glDeleteVertexArrays(1, &vertexArray_);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &depth_);
        glDeleteTextures(2, textures_);
        glDeleteProgram(program_);
    }
    bool ready() const { return gl_.ready(); }

    void run(int frame)
    {
        // The layer's frame runs on the same thread between GL frames, so this frame does not rely
        // on whichever context that frame left current.
        gl_.makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        D3DXMATRIX view, projection, viewProjection;
        const D3DXVECTOR3 eye = eyeAt(frame), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // Aspect 640 / 480 with near plane 1 and the camera's kFov and kFar.
        D3DXMatrixPerspectiveFovLH(&projection, kFov, float(kWidth) / float(kHeight), 1.0f, kFar);
        D3DXMatrixMultiply(&viewProjection, &view, &projection);
        glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, &viewProjection.m[0][0]);
        // -1 matches no material, so the first mesh always sets the colours.
        int material = -1;
        for (const int n : order_) {
            if (meshMaterial(n) != material) {
                material = meshMaterial(n);
                const Rgb c = materialColour(material);
                glUniform3f(diffuse_, c.r, c.g, c.b);
                // For material 0, red ambient is 1.0 × 64/255 ≈ 0.251. With lit 0.941, ambient
                // plus diffuse reaches 1.19, which the shader clamps to 1.
                glUniform3f(ambient_, c.r * kAmbient, c.g * kAmbient, c.b * kAmbient);
            }
            const D3DXVECTOR3 p = meshPosition(n);
            D3DXMATRIX world;
            // A translation alone, because the layer's meshes keep rotation zero and scale one.
            D3DXMatrixTranslation(&world, p.x, p.y, p.z);
            glUniformMatrix4fv(world_, 1, GL_FALSE, &world.m[0][0]);
            glDrawElements(GL_TRIANGLES, kIndices, GL_UNSIGNED_SHORT, nullptr);
        }
        unsigned char pixel[4];
        // With framebuffer_ still bound, this synchronous read waits until the draws finish, so
        // the wall time includes GPU work.
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }

private:
    void makeTargets()
    {
        glGenTextures(2, textures_);
        const std::vector<unsigned char> texels(16 * 16 * 4, 0xC0);
        // textures_[1] is the 640 x 480 colour target, allocated without data.
        glBindTexture(GL_TEXTURE_2D, textures_[1]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(kWidth), GLsizei(kHeight), 0, GL_RGBA,
            GL_UNSIGNED_BYTE, nullptr);
        // Sampled as the materials' stage setup asks the layer to: the full mip chain, the
        // best filters the device offers and its full anisotropy.
        glBindTexture(GL_TEXTURE_2D, textures_[0]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GLfloat anisotropy = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(kWidth), GLsizei(kHeight));
        glGenFramebuffers(1, &framebuffer_);
        // The framebuffer stays bound for the object's whole life; the viewport and depth state
        // set below are likewise never changed.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[1], 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
        glViewport(0, 0, GLsizei(kWidth), GLsizei(kHeight));
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }

    void makeBuffers()
    {
        glGenVertexArrays(1, &vertexArray_);
        // The vertex array keeps the element buffer binding and the attribute pointers, so run
        // issues its draws with no rebinding.
        glBindVertexArray(vertexArray_);
        glGenBuffers(2, buffers_);
        const auto vertices = sheetVertices();
        const auto indices = sheetIndices();
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(SceneVertex)), vertices.data(),
            GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        const auto attribute = [](GLuint index, GLint size, std::size_t offset) {
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(
                index, size, GL_FLOAT, GL_FALSE, sizeof(SceneVertex), reinterpret_cast<const void*>(offset));
        };
        // The offsets follow SceneVertex's order as sheetVertices fills it: position at 0, normal
        // at 12 bytes, texture coordinates at 24.
        attribute(0, 3, 0);
        attribute(1, 3, 12);
        attribute(2, 2, 24);
    }

    GlWindow gl_;
    GLuint program_ = 0;
    GLint world_ = -1, viewProjection_ = -1, diffuse_ = -1, ambient_ = -1;
    GLuint textures_[2] = {};
    GLuint depth_ = 0;
    GLuint framebuffer_ = 0;
    GLuint vertexArray_ = 0;
    GLuint buffers_[2] = {};
    std::vector<int> order_;
};

LayerScene& layer()
{
    // Built on first call and destroyed at exit in reverse order of construction.
    static LayerScene scene;
    return scene;
}

GlScene& gl()
{
    // Because layer() is constructed first, the GL scene is destroyed before it.
    layer(); // starts SDL video through the window layer
    static GlScene scene;
    return scene;
}

// CPU seconds of the calling thread: the submission work, without the rasteriser's threads.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Wall and main-thread CPU time of one frame.
struct FrameTimes {
    // Sums over all iterations; the benchmark divides by the iteration count afterwards.
    double wall = 0, cpu = 0;

    template <class Frame> void add(Frame frame)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        frame();
        cpu += threadSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// Both frames in turn in every iteration, each with the next camera position; counters give
// the milliseconds of each (wall clock, and the main thread's CPU time that submits the frame)
// and the ratio of the wall times.
void BM_SceneLayerVersusOpenGl(benchmark::State& state)
{
    // If the layer is not ready, gl() is never called and no GL scene is built.
    if (!layer().ready() || !gl().ready()) {
        state.SkipWithError("no device, texture or context");
        return;
    }
    // Warm: states recorded, programs generated, queues grown.
    layer().run(0);
    gl().run(0);
    FrameTimes layerTimes, glTimes;
    int frame = 1;
    for (auto _ : state) {
        layerTimes.add([frame] { layer().run(frame); });
        glTimes.add([frame] { gl().run(frame); });
        ++frame;
    }
    const double n = double(state.iterations());
    state.counters["layer_ms"] = layerTimes.wall / n * 1000.0;
    state.counters["gl_ms"] = glTimes.wall / n * 1000.0;
    // For example, 13 ms against 10 ms gives 1.3, the target bound.
    state.counters["ratio"] = layerTimes.wall / glTimes.wall;
    state.counters["layer_cpu_ms"] = layerTimes.cpu / n * 1000.0;
    state.counters["gl_cpu_ms"] = glTimes.cpu / n * 1000.0;
}

// Twenty fixed iterations, so each per-frame counter is a sum divided by 20.
BENCHMARK(BM_SceneLayerVersusOpenGl)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
