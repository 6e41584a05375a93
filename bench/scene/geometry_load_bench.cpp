// SceneLibrary::loadGeometries as start-up runs it: geometry files fetched from the archive,
// read and checked, interleaved, bounded and packed into the shared vertex and index buffers
// of the recording device. Reported as geometry file bytes per second (target: at least
// 200 MB/s). Unpacking the archive happens outside the timed part.
#include "data/data_archive.h"
#include "display/display_context.h"
#include "scene/files/geometry_file.h"
#include "scene/model/scene_library.h"
#include "services/singletons.h"
#include "tests/support/trace_device.h"
#include "tests/unit/data/archive_builder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// A strip of n vertices; blended geometries carry three weights per vertex.
GeometryFile strip(std::size_t n, bool blended)
{
    GeometryFile g;
    g.weightCount = blended ? 3 : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float f = static_cast<float>(i);
        g.positions.push_back({f, f * 0.5f, -f});
        g.normals.push_back({0, 1, 0});
        g.uvs.push_back({f / 64, 1 - f / 64});
        if (blended)
            g.weights.push_back({0.5f, 0.25f, 0.125f});
    }
    for (std::size_t i = 0; i + 2 < n; ++i) {
        const auto a = static_cast<std::uint16_t>(i);
        g.indices.insert(g.indices.end(), {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 2)});
    }
    return g;
}

void loadGeometries(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto vertices = static_cast<std::size_t>(state.range(1));
    test::ArchiveBuilder archive;
    archive.marker().mainHeader();
    std::vector<std::string> names;
    std::size_t fileBytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back("g" + std::to_string(i) + ".geo");
        const std::vector<std::uint8_t> bytes = writeGeometryFile(strip(vertices, i % 2 == 1));
        fileBytes += bytes.size();
        archive.file(names.back(), bytes);
    }
    archive.end();
    test::TempFolder folder;
    const std::string path = (folder / "show").string();
    test::writeShow(path, archive.bytes);

    auto* device = new lftest::TraceDevice;
    d3dDevice = device;
    DisplayContext context(nullptr);
    context.caps.MaxPrimitiveCount = 0xFFFFF;
    context.caps.MaxVertexIndex = 0xFFFFF;
    displayContext = &context;
    {
        SceneLibrary library;
        std::optional<DataArchive> files;
        for (auto _ : state) {
            state.PauseTiming();
            files.emplace(path.c_str());
            dataArchive = &*files;
            library.geometries.clear();
            for (const std::string& name : names)
                library.registerGeometry(name);
            state.ResumeTiming();
            library.loadGeometries();
            state.PauseTiming();
            dataArchive = nullptr;
            files.reset();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileBytes));
    displayContext = nullptr;
    d3dDevice = nullptr;
    device->Release();
}

}  // namespace

// 64 geometries (half of them blended) of 1 000 and of 8 000 vertices.
BENCHMARK(loadGeometries)->Args({64, 1000})->Args({64, 8000})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The vertex-processing line of every load would drown the figures.
    std::freopen("/dev/null", "w", stderr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
