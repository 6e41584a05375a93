// lf-scene's reader of scene descriptions: the JSON to a scene file and its geometry files,
// each encoded and read back by the player's own readers, as `lf-scene build` does before it
// writes anything. Only the errors the tool reports as messages may come out.
#include "props_json.h"
#include "scene_json.h"
#include "scene_output.h"
#include "tool_files.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const SceneBuild scene = sceneAt(parseJsonText(std::string_view(reinterpret_cast<const char*>(data), size)));
        (void)encodeScene(scene, "fuzz.scn");
    } catch (const JsonSyntaxError&) {
    } catch (const JsonPathError&) {
    } catch (const ToolError&) {
    }
    return 0;
}
