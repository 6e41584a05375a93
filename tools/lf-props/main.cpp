// lf-props: readable JSON descriptions to PropertySet description files and back.
#include "description_build.h"
#include "description_kinds.h"
#include "props_json.h"
#include "tool_command_line.h"
#include "tool_files.h"
#include "tool_version.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// The first part of the help text. It ends with the heading "Record kinds and their keys", so
// usage() must put describeRecordKinds()'s table straight after it and usageNotes after that
// table.
const char* const usageForms = R"(Usage:
  lf-props build DESCRIPTION.json [-o FILE.bin]   JSON description -> PropertySet text
  lf-props dump FILE.bin [-o DESCRIPTION.json]    any PropertySet text -> JSON
  lf-props --help

build writes FILE.bin beside the input unless -o names another file; dump prints to standard
output unless -o names a file. The output of dump builds back to the same bytes whenever the
input is in the PropertySet writer's own form.

JSON form of a record: an object whose members are its keys. Values:
  "text"                      text, stored as it stands
  12, -3, true                4-byte signed integer (true = 1, false = 0)
  1.5, 2e3, 1.0               4-byte float (written with a point or an exponent)
  {"$int": 7}                 4-byte integer;   {"$float": 1}  4-byte float
  {"$byte": 3}                1-byte value 0..255
  {"$colour": "#FF8000"}      4-byte ARGB word ("#RRGGBB" has alpha FF, or "#AARRGGBB")
  {"$hex": "0000803F"}        byte values given as hexadecimal
  {"$textbytes": "41FF"}      text given by its bytes (for bytes JSON strings cannot hold)
  {"$controller": [keys]}     a "Controller1D" record; a key is [time, value],
                              [time, value, curve] or [time, value, curve, value1, value2];
                              time in ms, "m:ss:mmm" or "12.5s"; curve bezier, hold,
                              linear (default), hermite or 0..255
  {...}                       a nested record; child records are the keys "0", "1", ...
Example:
  {"Type": "TextureList",
   "0": {"Type": "Texture", "filename": "wood.jpg", "mipmaps": 1}}

build checks every record whose "Type" is one of the kinds below, and every record such a
record holds: an unknown key, a missing key marked *, a value of another form, a child record
of another kind and a list entry after a missing index are errors (nothing is written). A
record of another "Type", or none, is not checked; at the top level that is a warning.
Record kinds and their keys (* = required):
)";

// Notes printed after the kind table. They cover what the values of the Targets keys and a Scene's
// fog_percentage mean, which the kind table itself does not say.
const char* const usageNotes = R"(
targets.json, the Targets record of targets.bin, makes the render targets that the timeline
draws into and reads from: target 0 is the screen, 1-4 are slots.
  target0           the screen's place: the screen is always target 0, but the slots are read
                    from "target0" on up to the first number missing, so give it (5)
  target1-target4   the kind of slot 1-4: 1-4 a square of 128, 256, 512 or 1024 pixels;
                    5 the screen's size, 6 half of it, 7 a quarter (letterboxed like the
                    screen); any other value, or none, makes no slot, and an effect drawing
                    into it or reading it draws nothing (lf-pack check names such uses)
  cinemascope       1: the picture is letterboxed to 16:9 between black bars; 0: whole screen
  shadow_map_size   the edge of the scenes' shadow targets: 0 256, 1 512, 2 1024 pixels
  envmap_size       the edge of the environment cube map: 1 64, 2 128, 3 256, 4 512; 0 none
A missing key reads as 0; without targets.bin only the screen exists. The sample show's:
  {"Type": "Targets", "cinemascope": 1, "shadow_map_size": 1, "envmap_size": 2,
   "target0": 5, "target1": 5, "target2": 6, "target3": 6}
(slot 1 the screen's size, slots 2 and 3 half of it, no slot 4).

In a Scene record, fog_percentage is where the linear fog begins, in percent of the way from
distance 1 to where the fog is full, 0.95 x the far plane of the scene's first camera; 100 and
above: no fog.
)";

std::string usage()
{
    // The order is forms, then the generated kind table, then the notes. The same text is passed
    // to the command-line reader for --help and for usage errors.
    return usageForms + describeRecordKinds() + usageNotes;
}

// Each finding goes to standard error as one line. findingText is given the input path with the
// finding. Warnings and errors share this path and differ only in `prefix`.
void print(const char* prefix, const std::string& input, const std::vector<DescriptionFinding>& findings)
{
    for (const DescriptionFinding& finding : findings) {
        std::cerr << prefix << findingText(input, finding) << "\n";
    }
}

// Output name beside the input: its extension replaced by ".bin".
std::string defaultOutput(const std::string& input)
{
    // Only a dot after the last '/' counts as an extension. "shows/v1.2/targets" has its dot in a
    // folder name, so it becomes "shows/v1.2/targets.bin". "targets.json" becomes "targets.bin".
    const std::size_t slash = input.find_last_of('/');
    const std::size_t dot = input.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        return input.substr(0, dot) + ".bin";
    }
    return input + ".bin";
}

// Warnings are printed even when there are errors, and they come before the errors. Any error
// returns 1 before writeWholeFile, so nothing is written.
int build(const std::string& input, const std::string& output)
{
    const DescriptionBuild built = buildDescription(readWholeFile(input), input);
    print("lf-props: warning: ", input, built.check.warnings);
    if (!built.check.errors.empty()) {
        print("lf-props: ", input, built.check.errors);
        return 1;
    }
    writeWholeFile(output, built.bytes);
    // The report goes to standard error, as every other message of the tool does.
    std::cerr << "lf-props: wrote " << output << " (" << built.bytes.size() << " bytes)\n";
    return 0;
}

// Dump always converts, whatever the input holds, and returns 0 unless reading or writing throws.
int dump(const std::string& input, const std::string& output)
{
    const std::string text = readWholeFile(input);
    const std::string json = formatDescriptionJson(jsonFromPropertyText(text));
    // The note is only a warning and the JSON is still written. Empty input gets no note.
    // isRecordText is false for empty text, so without the emptiness test an empty file would be
    // reported.
    if (!text.empty() && !isRecordText(text)) {
        std::cerr << "lf-props: note: " << input
                  << " is not in the PropertySet writer's own form; the JSON shows what a reader gets from it\n";
    }
    // An empty `output` is passed on unchanged. The help text says dump then prints to standard
    // output, which keeps the note on standard error out of the JSON.
    writeOutput(output, json);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --version is handled before the command line is parsed, so it works without a command.
    if (printVersionWhenAsked(argc, argv, "lf-props"))
        return 0;
    ToolCommandLine line;
    // usage() builds a temporary string whose c_str() lives until the end of this statement, which
    // covers the whole call. When the reader yields a status, main returns it and runs no command.
    if (const std::optional<int> status = readToolCommandLine(argc, argv, "lf-props", {"build", "dump"}, usage().c_str(), line)) {
        return *status;
    }
    // A ToolError from either command ends the run as a single "lf-props: ..." line and exit
    // status 1. Other exceptions are not caught here.
    try {
        // Only build fills in an empty -o, with defaultOutput. Dump receives the empty output as
        // it stands.
        return line.command == "build" ? build(line.input, line.output.empty() ? defaultOutput(line.input) : line.output)
                                     : dump(line.input, line.output);
    } catch (const ToolError& error) {
        std::cerr << "lf-props: " << error.what() << "\n";
        return 1;
    }
}
