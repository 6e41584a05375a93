// lf-script: readable timeline text to "demo_script.bin", and any "demo_script.bin" back to
// text.
#include "effect_reference.h"
#include "script_source.h"
#include "tool_command_line.h"
#include "tool_files.h"
#include "tool_version.h"

#include <iostream>
#include <string>

namespace {

// The fixed part of --help, kept raw so its quotes and backslashes print as written; its last line
// introduces the per-kind list that usage() appends.
const char* const usageHead = R"(Usage:
  lf-script compile TIMELINE.lfs [-o demo_script.bin]   timeline text -> binary timeline
  lf-script dump demo_script.bin [-o TIMELINE.lfs]      binary timeline -> timeline text
  lf-script effects                                     every effect kind's parameters, in Markdown
  lf-script --help

compile writes demo_script.bin in the current directory unless -o names another file; dump
prints to standard output unless -o names a file. compile checks every Animate against the
effect kinds below (the kind's name, the number of its parameters and their forms); an error
names FILE:LINE:COLUMN, the exit status is 1 and nothing is written. Records written as code:N
are taken as they stand. dump shows every record as the player decodes it, each argument's
text, integer and float forms beneath it, and where the player drops a record or stops
reading; its output compiles back to the same commands.

How the show runs the timeline:
  Commands fire in file order: each when demo time reaches its TIME, but never before the
  commands listed above it, so list them in time order. The show ends when every command has
  fired and no channel runs an effect.
  Eight channels, 0 to 7, run one effect each; an Animate on a busy channel replaces its
  effect. Every frame the channels draw from 7 down to 0, so a lower channel draws over the
  higher ones that share its render target.
  Render target 0 is the back buffer (the screen, inside any letterbox bars); 1 to 4 are the
  render targets "target1" to "target4" of targets.json. Target 0 starts cleared every frame,
  1 to 4 not; EnableClear switches a target's clearing on or off.
  Animate's start-offset is the elapsed time (ms) the effect shows when the command fires,
  e.g. 500 starts an animation half a second in; duration is how long (ms) it runs from the
  command's TIME. Parameters animated by a controller follow the effect's elapsed time.

Timeline text: one command per line, TIME KIND ARGUMENT...
  TIME      milliseconds (12000), m:ss:mmm (0:12:000) or seconds with their unit (12s)
  KIND      Animate          effect start-offset duration target channel parameters...
                             (a channel outside 0-7 makes the command inert, and unchecked)
            EnableChannel    channel enable     (0 hides its effect, which then does not end; 1 shows it)
            EnableClear      target enable      (clear the render target each frame, or not)
            SetTarget        channel target     (the channel's effect draws into target)
            EffectEvent      channel a b        (passed to the effect; no kind reacts to it)
            Script           text               (only written to the log)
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

Effect kinds and their parameters, in order (lf-script effects tells what each one means):
)";

std::string usage()
{
    // Built at run time from the effect catalogue, so the help lists exactly the kinds the
    // catalogue holds.
    return usageHead + effectHelpText();
}

int compile(const std::string& input, const std::string& output)
{
    // Any failure before writeWholeFile throws and leaves the output untouched, as the usage text
    // promises.
    const std::string source = readWholeFile(input);
    std::vector<std::string> warnings;
    const std::vector<ScriptCommand> commands = compileScriptSource(source, input, warnings);
    // Warnings do not stop the compile; each goes to standard error with the tool's prefix before
    // the file is written.
    for (const std::string& warning : warnings) {
        std::cerr << "lf-script: " << warning << "\n";
    }
    const std::string bytes = encodeScript(commands);
    writeWholeFile(output, bytes);
    // The summary goes to standard error; one command in 24 bytes reads "wrote demo_script.bin (1
    // command, 24 bytes)".
    std::cerr << "lf-script: wrote " << output << " (" << commands.size() << (commands.size() == 1 ? " command, " : " commands, ") << bytes.size()
              << " bytes)\n";
    return 0;
}

int dump(const std::string& input, const std::string& output)
{
    const std::string bytes = readWholeFile(input);
    // The file's characters are handed to the decoder as unsigned bytes without copying them.
    const std::string text = dumpScript(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), input);
    // output is empty without -o, where the usage text has dump print to standard output.
    writeOutput(output, text);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The version request is answered before any other argument is looked at.
    if (printVersionWhenAsked(argc, argv, "lf-script"))
        return 0;
    // The reference has no input file, so it is read before the compile and dump line.
    if (argc >= 2 && std::string(argv[1]) == "effects") {
        // effects takes nothing after it; extra words are a usage error with status 2, not the 1
        // of a failed compile or dump.
        if (argc > 2) {
            std::cerr << "lf-script: effects takes no arguments (see lf-script --help)\n";
            return 2;
        }
        std::cout << effectReferenceMarkdown();
        return 0;
    }
    ToolCommandLine line;
    // Kept in a named string because readToolCommandLine receives only its c_str() pointer, which
    // must stay valid for the call.
    const std::string help = usage();
    // When a status comes back, main returns it as the exit code without running a command;
    // otherwise line holds the command, input and output it read.
    if (const std::optional<int> status
        = readToolCommandLine(argc, argv, "lf-script", {"compile", "dump"}, help.c_str(), line)) {
        return *status;
    }
    try {
        // Anything other than compile runs as dump; compile defaults its output to demo_script.bin
        // in the current directory.
        return line.command == "compile" ? compile(line.input, line.output.empty() ? "demo_script.bin" : line.output)
                                     : dump(line.input, line.output);
    } catch (const ToolError& error) {
        std::cerr << "lf-script: " << error.what() << "\n";
        return 1;
    }
}
