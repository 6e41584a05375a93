// The scene file reader, and the JSON that `lf-scene dump` makes of what it read.
#include "json_layout.h"
#include "scene/files/scene_file.h"
#include "scene_json.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const SceneFile file = readSceneFile(std::span<const std::uint8_t>(data, size), "fuzz.scn");
        (void)layoutJson(sceneJson(file));
    } catch (const char*) {
    } catch (const std::string&) {
    }
    return 0;
}
