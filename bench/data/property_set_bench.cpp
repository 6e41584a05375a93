// PropertySet parsing of a 1 MB description (target: at least 100 MB/s), in two shapes: a list
// of child records (as scene packs and texture lists are), and one flat set of small entries,
// the parser's worst case.
#include "data/property_set.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::size_t targetSize = 1 << 20;

std::string materialRecord(int i)
{
    PropertySet record;
    record.set("Type", "Material");
    record.set("orig_name", "material number " + std::to_string(i));
    record.set("texture1", "textures/wood" + std::to_string(i % 40) + ".jpg");
    for (const char* key : {"diffuse", "ambient", "specular", "emissive", "power", "material_type",
                            "surface_type", "translucency_type", "translucency_base"}) {
        // Multiplying by 2654435761 wraps modulo 2^32, which spreads consecutive indices over the
        // 32-bit range; all nine keys of one record get the same value, and i = 1, for example,
        // gives 2654435761.
        const std::uint32_t value = static_cast<std::uint32_t>(i) * 2654435761u;
        record.setBytes(key, &value, sizeof value);
    }
    return record.write();
}

std::string childList()
{
    PropertySet list;
    list.set("Type", "MaterialList");
    std::size_t size = 0;
    // The loop stops once a running estimate reaches 1 MiB, so the written list is only roughly
    // that size; the estimate is each child's length plus a fixed 16 bytes.
    for (int i = 0; size < targetSize; ++i) {
        const std::string child = materialRecord(i);
        size += child.size() + 16;
        // Children are keyed by their decimal index, which is the sequence the deep benchmark's
        // child(i) walk counts through.
        list.set(std::to_string(i), child);
    }
    return list.write();
}

std::string flatSet()
{
    PropertySet set;
    std::size_t size = 0;
    for (int i = 0; size < targetSize; ++i) {
        const std::uint32_t value = static_cast<std::uint32_t>(i) * 2654435761u;
        const std::string key = "key_" + std::to_string(i);
        set.setBytes(key, &value, sizeof value);
        size += key.size() + 8 + 8;
    }
    return set.write();
}

void parse(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        PropertySet parsed(text.data(), text.size());
        benchmark::DoNotOptimize(parsed);
    }
    // Throughput is iterations times the document's length, which gives the MB/s figure the target
    // is stated in.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void parseChildList(benchmark::State& state)
{
    parse(state, childList());
}
BENCHMARK(parseChildList)->Unit(benchmark::kMillisecond);

void parseChildListDeep(benchmark::State& state)
{
    // The outer record and then every child record, as a loader walks them.
    const std::string text = childList();
    for (auto _ : state) {
        const PropertySet list(text.data(), text.size());
        for (int i = 0;; ++i) {
            const std::string& child = list.child(i);
            // An empty child ends the walk, so this depends on child returning an empty string
            // past the last index; every record written here has entries, so none ends the walk
            // early.
            if (child.empty()) {
                break;
            }
            PropertySet record(child);
            benchmark::DoNotOptimize(record);
        }
    }
    // Only the outer text's length is counted, even though each child's bytes are parsed a second
    // time, so the figure stays comparable with parseChildList.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseChildListDeep)->Unit(benchmark::kMillisecond);

void parseFlat(benchmark::State& state)
{
    parse(state, flatSet());
}
BENCHMARK(parseFlat)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
