// lf-script's two readers, picked by the first byte: timeline text compiled into
// "demo_script.bin" (compile), and any "demo_script.bin" printed as timeline text (dump).
// The timeline names a folder without files, so file references fail as missing files do.
// Only the errors the tool reports as messages may come out.
#include "script_source.h"
#include "tool_files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string timelineName = "/nonexistent/lf-fuzz/timeline.lfs";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        (void)dumpScript(data + 1, size - 1, "demo_script.bin");
        return 0;
    }
    try {
        std::vector<std::string> warnings;
        const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
        const std::vector<ScriptCommand> commands = compileScriptSource(source, timelineName, warnings);
        for (const ScriptCommand& command : commands)
            (void)kindArgumentProblem(command.typeCode, command.arguments);
        (void)encodeScript(commands);
    } catch (const ToolError&) {
    }
    return 0;
}
