// SceneLibrary::loadGeometries on the recording device with chosen limits: the vertex
// processing line, reading, packing into shared buffers, binding, and the failures.
#include "scene_fixture.h"

#include "scene/model/mesh_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Drives SceneLibrary::loadGeometries for chosen names and keeps what it wrote to stderr, where
// the vertex processing line goes.
class GeometryLoaderTest : public SceneFixture {
protected:
    // Loads the named geometries (added before openShow) as the only registered ones.
    void loadOnly(const std::vector<std::string>& names)
    {
        // Clearing the registry first makes each call load only the given names, even after
        // earlier calls in the same test.
        sceneLibrary->geometries.clear();
        for (const std::string& name : names)
            sceneLibrary->registerGeometry(name);
        testing::internal::CaptureStderr();
        try {
            sceneLibrary->loadGeometries();
        } catch (...) {
            log = testing::internal::GetCapturedStderr();
            throw;
        }
        log = testing::internal::GetCapturedStderr();
    }

    const GeometryEntry& entry(const std::string& name) { return *sceneLibrary->findGeometry(name); }

    static D3DVERTEXBUFFER_DESC desc(IDirect3DVertexBuffer8* buffer)
    {
        D3DVERTEXBUFFER_DESC d{};
        buffer->GetDesc(&d);
        return d;
    }

    static D3DINDEXBUFFER_DESC desc(IDirect3DIndexBuffer8* buffer)
    {
        D3DINDEXBUFFER_DESC d{};
        buffer->GetDesc(&d);
        return d;
    }

    std::string log;
};

TEST_F(GeometryLoaderTest, VertexProcessingLine)
{
    display().usageVP = 0;
    display().usageVP2 = 0;
    display().usageVP4 = D3DUSAGE_SOFTWAREPROCESSING;
    display().usageShaderVP = D3DUSAGE_SOFTWAREPROCESSING;
    SceneFile twoBones = test::minimalScene(), threeBones = test::minimalScene();
    for (auto [file, bones] : {std::pair{&twoBones, 2}, std::pair{&threeBones, 3}}) {
        SceneFileObject skin = test::object(3);
        skin.geometryName = "skin.geo";
        skin.bones.resize(static_cast<std::size_t>(bones), SceneFileBone{1, {}});
        file->objects.push_back(skin);
    }
    addScene("two.scn", twoBones);
    addScene("three.scn", threeBones);
    addGeometry("skin.geo", test::geometry(3, true));
    openShow();

    loadOnly({});
    // No scene is loaded, so MaxBones is 0; nothing is registered, so no buffers are made;
    // BlendedVP matches VP2.
    EXPECT_EQ(log, "Lumenforge: VP HW, VP2 HW, VP4 SW, ShaderVP SW, MaxBones 0, BlendedVP HW\r\n");
    EXPECT_TRUE(sceneLibrary->vertexBuffers.empty() && sceneLibrary->indexBuffers.empty());

    // Loading a scene with a two-bone skinned object raises MaxBones to 2 without changing any
    // choice.
    sceneLibrary->scenes["two.scn"] = std::make_unique<Scene>("two.scn");
    sceneLibrary->scenes["two.scn"]->load();
    loadOnly({});
    EXPECT_EQ(log, "Lumenforge: VP HW, VP2 HW, VP4 SW, ShaderVP SW, MaxBones 2, BlendedVP HW\r\n");

    // Three bones: VP2 takes VP4's value before the line is written.
    sceneLibrary->scenes["three.scn"] = std::make_unique<Scene>("three.scn");
    sceneLibrary->scenes["three.scn"]->load();
    // The blended skin.geo is loaded this time, and its vertex buffer carries the software usage
    // that BlendedVP now reports, plus write-only.
    loadOnly({"skin.geo"});
    EXPECT_EQ(log, "Lumenforge: VP HW, VP2 SW, VP4 SW, ShaderVP SW, MaxBones 3, BlendedVP SW\r\n");
    EXPECT_EQ(display().usageVP2, DWORD{D3DUSAGE_SOFTWAREPROCESSING});
    ASSERT_EQ(sceneLibrary->vertexBuffers.size(), 1u);
    EXPECT_EQ(desc(sceneLibrary->vertexBuffers[0]).Usage, DWORD{D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_WRITEONLY});
}

TEST_F(GeometryLoaderTest, VertexLimitDecidesWhenBuffersShare)
{
    display().caps.MaxVertexIndex = 10;  // vertexLimit 10
    const struct {
        std::vector<std::size_t> sizes;
        std::vector<UINT> bufferSizes;  // bytes of each vertex buffer
        std::vector<UINT> baseVertices;
    } cases[] = {
        {{6, 4}, {320}, {4, 0}},          // 4 + 6 = the limit: one buffer, sorted by size
        {{7, 4}, {128, 224}, {0, 0}},     // one more vertex: two buffers
        {{12, 3}, {96, 384}, {0, 0}},     // larger than the limit: a buffer of its own size
        {{12}, {384}, {0}},
    };
    // At 32 bytes a vertex: 4 + 6 fill one 320-byte buffer with the smaller geometry at base 0; 4
    // and 7 give 128 and 224 bytes; 3 and 12 give 96 and 384.
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        for (std::size_t g = 0; g < cases[c].sizes.size(); ++g)
            addGeometry("c" + std::to_string(c) + "g" + std::to_string(g), test::geometry(cases[c].sizes[g], false, float(g + 1)));
    }
    openShow();
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        std::vector<std::string> names;
        for (std::size_t g = 0; g < cases[c].sizes.size(); ++g)
            names.push_back("c" + std::to_string(c) + "g" + std::to_string(g));
        // The expected sizes hold only this case's buffers, so each load must replace the buffers
        // of the one before.
        loadOnly(names);
        std::vector<UINT> sizes, bases;
        for (IDirect3DVertexBuffer8* buffer : sceneLibrary->vertexBuffers)
            sizes.push_back(desc(buffer).Size);
        for (const std::string& name : names)
            bases.push_back(entry(name).baseVertex);
        EXPECT_EQ(sizes, cases[c].bufferSizes) << c;
        EXPECT_EQ(bases, cases[c].baseVertices) << c;
    }
}

TEST_F(GeometryLoaderTest, SharedBuffersHoldEachGeometryAtItsPlace)
{
    addGeometry("big.geo", test::geometry(5, false, 2));
    addGeometry("small.geo", test::geometry(3, false, 1));
    openShow();
    // small.geo (3 vertices) is placed before big.geo (5) whatever the order of names, giving big
    // base vertex 3 and start index 3, after small's three indices.
    loadOnly({"big.geo", "small.geo"});
    const GeometryEntry& big = entry("big.geo");
    const GeometryEntry& small = entry("small.geo");
    ASSERT_EQ(sceneLibrary->vertexBuffers.size(), 1u);
    ASSERT_EQ(sceneLibrary->indexBuffers.size(), 1u);
    EXPECT_EQ(big.vertexBuffer, sceneLibrary->vertexBuffers[0]);
    EXPECT_EQ(small.indexBuffer, sceneLibrary->indexBuffers[0]);
    EXPECT_EQ(small.baseVertex, 0u);
    EXPECT_EQ(big.baseVertex, 3u);
    EXPECT_EQ(big.startIndex, 3u);
    EXPECT_EQ(big.vertexCount, 5u);
    EXPECT_EQ(big.indexCount, 9u);
    EXPECT_EQ(big.fvf, plainMeshFvf);

    const auto& vertices = static_cast<lftest::MemoryVertexBuffer*>(big.vertexBuffer)->bytes();
    const auto& indices = static_cast<lftest::MemoryIndexBuffer*>(big.indexBuffer)->bytes();
    const GeometryFile expected = test::geometry(5, false, 2);
    float vertex[8];
    // Byte offset 32 × (3 + 4) = 224 is big's vertex 4; floats 0–2 are the position, 3–5 the
    // normal and 6–7 the texture pair.
    std::memcpy(vertex, vertices.data() + 32 * (3 + 4), sizeof vertex);  // big's vertex 4
    EXPECT_EQ(vertex[0], expected.positions[4].x);
    EXPECT_EQ(vertex[2], expected.positions[4].z);
    EXPECT_EQ(vertex[5], expected.normals[4].z);
    EXPECT_EQ(vertex[7], expected.uvs[4][1]);
    std::uint16_t index[9];
    std::memcpy(index, indices.data() + 2 * 3, sizeof index);
    // Indices stay relative to their geometry.
    EXPECT_TRUE(std::equal(std::begin(index), std::end(index), expected.indices.begin()));
}

TEST_F(GeometryLoaderTest, PlainAndBlendedShareIndexBuffersOnlyWithTheSameProcessing)
{
    addGeometry("p1.geo", test::geometry(3));
    addGeometry("b1.geo", test::geometry(3, true));
    addGeometry("p2.geo", test::geometry(3));
    addGeometry("b2.geo", test::geometry(3, true));
    openShow();
    // Plain and blended vertices have different strides, 32 and 44 bytes, so they need two vertex
    // buffers, but with equal processing their indices share one buffer, b1's starting after p1's
    // three.
    loadOnly({"p1.geo", "b1.geo"});
    EXPECT_EQ(sceneLibrary->vertexBuffers.size(), 2u);
    EXPECT_EQ(sceneLibrary->indexBuffers.size(), 1u);
    EXPECT_EQ(entry("b1.geo").startIndex, 3u);
    EXPECT_EQ(entry("b1.geo").fvf, blendedMeshFvf);
    EXPECT_EQ(desc(entry("b1.geo").vertexBuffer).Size, 3u * 44);

    // Once VP2 is software, blended geometry's indices go into a second index buffer with software
    // usage, while the plain vertex buffer keeps write-only usage alone.
    display().usageVP2 = D3DUSAGE_SOFTWAREPROCESSING;
    loadOnly({"p2.geo", "b2.geo"});
    EXPECT_EQ(sceneLibrary->vertexBuffers.size(), 2u);
    ASSERT_EQ(sceneLibrary->indexBuffers.size(), 2u);
    EXPECT_EQ(entry("b2.geo").startIndex, 0u);
    EXPECT_EQ(desc(sceneLibrary->indexBuffers[1]).Usage, DWORD{D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_WRITEONLY});
    EXPECT_EQ(desc(sceneLibrary->vertexBuffers[0]).Usage, DWORD{D3DUSAGE_WRITEONLY});
}

TEST_F(GeometryLoaderTest, GeometryWithoutTrianglesGetsNoIndexBuffer)
{
    GeometryFile points = test::geometry(3);
    // Clearing the indices leaves a geometry with vertices and no triangles.
    points.indices.clear();
    addGeometry("points.geo", points);
    openShow();
    loadOnly({"points.geo"});
    EXPECT_EQ(sceneLibrary->vertexBuffers.size(), 1u);
    EXPECT_TRUE(sceneLibrary->indexBuffers.empty());
    EXPECT_EQ(entry("points.geo").indexBuffer, nullptr);
}

TEST_F(GeometryLoaderTest, ObjectsBindWithBoundsAndProgress)
{
    SceneFile file = test::minimalScene();
    for (int i = 0; i < 5; ++i)
        file.objects.push_back(test::mesh("m" + std::to_string(i) + ".geo", 0));
    addScene("s.scn", file);
    for (int i = 0; i < 5; ++i)
        addGeometry("m" + std::to_string(i) + ".geo", test::geometry(3));
    addSceneList({{"s.scn", ""}});
    // The loading screen is installed as progressReport before loadLibrary, so geometry loading
    // reports into it.
    loadingScreen = new LoadingScreen;
    progressReport = loadingScreen;
    loadLibrary();
    const Scene& s = *sceneLibrary->findScene("s.scn");
    for (RenderableObject* object : s.opaqueObjects) {
        auto* mesh = static_cast<MeshObject*>(object);
        // Each mesh is bound to the library's entry for its geometry name.
        EXPECT_EQ(mesh->geometry, sceneLibrary->findGeometry(mesh->geometryName));
    }
    // Positions (0, 0.5, 0), (1, 1.5, -1), (2, 2.5, -2): centre (1, 1.5, -1), radius sqrt(3).
    EXPECT_NEAR(entry("m0.geo").boundingRadius, std::sqrt(3.0f) + 1.5f, 1e-5f);
    // Geometry 4 of 5 is the last report: 40 + 4 x 60 / 5.
    EXPECT_DOUBLE_EQ(loadingScreen->progress, 88 * 0.01 * 0.25);
}

TEST_F(GeometryLoaderTest, Failures)
{
    std::vector<std::uint8_t> twoWeights = writeGeometryFile(test::geometry(3));
    // Byte 8 is the weight count and byte 3 lies in the magic; 40 bytes end inside the vertex
    // arrays, after the 11-byte header.
    twoWeights[8] = 2;
    std::vector<std::uint8_t> wrongMagic = writeGeometryFile(test::geometry(3));
    wrongMagic[3] = 'm';
    std::vector<std::uint8_t> cut = writeGeometryFile(test::geometry(3));
    cut.resize(40);
    addFile("weights.geo", twoWeights);
    addFile("magic.geo", wrongMagic);
    addFile("cut.geo", cut);
    addFile("twice.geo", writeGeometryFile(test::geometry(3)));
    openShow();
    const struct {
        std::vector<std::string> names;
        std::string failure;
    } cases[] = {
        {{"absent.geo"}, "Cannot load geometry file \"absent.geo\""},
        {{"weights.geo"}, "Unsupported number of weights in geometry file \"weights.geo\""},
        {{"magic.geo"}, "Unknown geometry file format \"magic.geo\""},
        {{"cut.geo"}, "Damaged data"},
        // The archive's lookup is case-blind: "Twice.geo" (first in name order) takes the
        // file, and the second spelling finds nothing left.
        {{"twice.geo", "Twice.geo"}, "Cannot load geometry file \"twice.geo\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { loadOnly(c.names); }), c.failure) << c.names[0];
}

TEST_F(GeometryLoaderTest, BufferCreationFailureIsLoggedAndEndsTheLoad)
{
    addGeometry("g.geo", test::geometry(3));
    openShow();
    device().createResult = E_OUTOFMEMORY;
    // The process-wide error log is made in the current directory on its first report.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working directory moves into the test folder so error_log.txt is written there;
    // failureOf returns rather than throws, so the old directory is restored.
    std::filesystem::current_path(folder.path());
    const std::string failure = failureOf([&] { loadOnly({"g.geo"}); });
    std::filesystem::current_path(previous);
    // The thrown text stays generic, while the log file receives the CreateVertexBuffer failure
    // together with its error code.
    EXPECT_EQ(failure, "Error creating vertex buffer");
    std::ifstream file(folder / "error_log.txt");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("CreateVertexBuffer failed with error "), std::string::npos);
}

}  // namespace
