// lf-script: readable timeline text to "demo_script.bin", and any "demo_script.bin" back to
// text.
#include "script_source.h"
#include "tool_command_line.h"
#include "tool_files.h"

#include <iostream>
#include <string>

namespace {

const char* const usage = R"(Usage:
  lf-script compile TIMELINE.txt [-o demo_script.bin]   timeline text -> binary timeline
  lf-script dump demo_script.bin [-o TIMELINE.txt]      binary timeline -> timeline text
  lf-script --help

compile writes demo_script.bin in the current directory unless -o names another file; dump
prints to standard output unless -o names a file. dump shows every record as the player
decodes it, each argument's text, integer and float forms beneath it, and where the player
drops a record or stops reading; its output compiles back to the same commands.

Timeline text: one command per line, TIME KIND ARGUMENT...
  TIME      milliseconds (12000) or m:ss:mmm (0:12:000); commands fire in file order
  KIND      Animate          effect start-offset duration target channel parameters...
            EnableChannel    channel enable
            EnableClear      target enable
            SetTarget        channel target
            EffectEvent      channel a b
            Script           text
            code:N           a record of type code N with any arguments
  ARGUMENT  42  -7  0xFF8000       integer
            1.5  -2.7  1e3          float (a point or an exponent); float:0x7FC00000 by its bits
            "text"  Scene  intro    text: quoted (\\ \" \n \r \t \xHH) or a bare word
            file:"fade.bin"         a file's bytes as text (relative to the timeline file)
            json:"fade.json"        a JSON description (lf-props form) as PropertySet text
            {"$controller": [[0, 0.0], [2000, 1.0, "linear"]]}
                                    inline JSON description (lf-props form), may span lines
  # starts a comment to the end of the line.
Example:
  # fade in from black over two seconds on channel 0, drawn into the back buffer
  0:00:000 Animate Fade 0 2000 0 0 0x000000 {"$controller": [[0, 0.0], [2000, 1.0]]}
  0:02:000 Script "title done"
)";

int compile(const std::string& input, const std::string& output)
{
    const std::string source = readWholeFile(input);
    std::vector<std::string> warnings;
    const std::vector<ScriptCommand> commands = compileScriptSource(source, input, warnings);
    for (const std::string& warning : warnings) {
        std::cerr << "lf-script: " << warning << "\n";
    }
    const std::string bytes = encodeScript(commands);
    writeWholeFile(output, bytes);
    std::cerr << "lf-script: wrote " << output << " (" << commands.size() << " commands, " << bytes.size()
              << " bytes)\n";
    return 0;
}

int dump(const std::string& input, const std::string& output)
{
    const std::string bytes = readWholeFile(input);
    const std::string text = dumpScript(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), input);
    writeOutput(output, text);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ToolCommandLine line;
    if (const std::optional<int> status = readToolCommandLine(argc, argv, "lf-script", {"compile", "dump"}, usage, line)) {
        return *status;
    }
    try {
        return line.command == "compile" ? compile(line.input, line.output.empty() ? "demo_script.bin" : line.output)
                                     : dump(line.input, line.output);
    } catch (const ToolError& error) {
        std::cerr << "lf-script: " << error.what() << "\n";
        return 1;
    }
}
