// lf-scene import of a one-million-triangle model: an OBJ grid of 1000 x 500 quads written
// once into a scratch folder, imported by the tool as a user runs it. Reports the wall time
// per import and the tool's peak resident memory ("peak_rss_mb", from the finished child).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// 1001 x 501 vertices, 2 x 1000 x 500 triangles, one normal, texture coordinates per vertex.
fs::path writeGrid(const fs::path& folder)
{
    const int columns = 1000, rows = 500;
    const fs::path model = folder / "grid.obj";
    std::ofstream out(model);
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            out << "v " << x * 0.01f << ' ' << y * 0.01f << " 0\nvt " << x / float(columns) << ' '
                << y / float(rows) << '\n';
    out << "vn 0 0 1\n";
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const int a = y * (columns + 1) + x + 1, b = a + 1, c = a + columns + 2, d = a + columns + 1;
            out << "f " << a << '/' << a << "/1 " << b << '/' << b << "/1 " << c << '/' << c << "/1\n"
                << "f " << a << '/' << a << "/1 " << c << '/' << c << "/1 " << d << '/' << d << "/1\n";
        }
    return model;
}

// Runs the tool, returning its peak resident memory in kilobytes (-1 when it failed).
long importOnce(const fs::path& model, const fs::path& output)
{
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stderr);
        execl(LF_SCENE_PATH, LF_SCENE_PATH, "import", model.c_str(), "-o", output.c_str(),
            static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void BM_ImportMillionTriangles(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("lf_bench_import_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path model = writeGrid(folder);
    long peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, importOnce(model, folder / "out"));
        if (peak < 0) {
            state.SkipWithError("lf-scene import failed");
            break;
        }
    }
    state.counters["peak_rss_mb"] = static_cast<double>(peak) / 1024.0;
    state.counters["triangles"] = 1e6;
    fs::remove_all(folder);
}

BENCHMARK(BM_ImportMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
