// The geometry file reader, and the JSON that `lf-scene dump` makes of what it read.
#include "json_layout.h"
#include "mesh_json.h"
#include "scene/files/geometry_file.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const GeometryFile file = readGeometryFile(std::span<const std::uint8_t>(data, size), "fuzz.geo");
        (void)layoutJson(geometryJson(file));
    } catch (const char*) {
    } catch (const std::string&) {
    }
    return 0;
}
