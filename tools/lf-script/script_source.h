#pragma once
// The readable timeline text that lf-script compiles into "demo_script.bin" and that
// `lf-script dump` prints back.
//
// One command per line:  TIME KIND ARGUMENT...
//   TIME      milliseconds (12000, -40), m:ss:mmm (0:12:000) or seconds with their unit (12s)
//   KIND      Animate, EnableChannel, EnableClear, SetTarget, EffectEvent, Script, or code:N
//             for a record of any type code N (-128..255, stored as one byte)
//   ARGUMENT  integer        42, -7, 0xFF8000 (hexadecimal up to 32 bits)
//             float          1.5, -2.7, 1e3, .5 (a point or an exponent makes a float);
//                            float:0x7FC00000 gives the float's bits
//             text           "quoted" with \\ \" \n \r \t \xHH escapes, or a bare word that
//                            begins with a letter or _ and holds letters, digits, _ . -
//             file:"path"    the bytes of a file as text (a PropertySet .bin, a scroller text);
//                            paths are relative to the timeline file
//             json:"path"    a JSON description file (lf-props form) as PropertySet text
//             {...}          an inline JSON description (lf-props form), which may span lines,
//                            e.g. {"$controller": [[0, 0.0], [2000, 1.0]]}
// "#" outside quotes and JSON starts a comment to the end of the line; blank lines are ignored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ScriptArgumentTag { text, integer, floatingPoint };

struct ScriptArgument {
    ScriptArgumentTag tag = ScriptArgumentTag::integer;
    std::string text;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
};

struct ScriptCommand {
    std::int32_t typeCode = 0;
    std::int32_t time = 0;
    std::vector<ScriptArgument> arguments;
    // The line of the text the command begins on, from 1; 0 for a command not read from text.
    std::size_t line = 0;
};

// Compiles a timeline text. `fileName` names it in messages and locates file references.
// Throws ToolError "file:line:column: message"; problems that still compile (an Animate on a
// channel outside 0..7, a time earlier than the command before) are added to `warnings` in the
// same form.
std::vector<ScriptCommand> compileScriptSource(std::string_view source, const std::string& fileName,
                                               std::vector<std::string>& warnings);

// The bytes of "demo_script.bin" for the commands: one frame per command.
std::string encodeScript(const std::vector<ScriptCommand>& commands);

// Why a command of a named kind does not have the arguments that kind reads, or empty when
// it does (records of codes without a kind are not checked).
std::string kindArgumentProblem(std::int32_t typeCode, const std::vector<ScriptArgument>& arguments);
// The kind's name for a code, or empty for codes without a command kind.
std::string_view commandKindName(std::int32_t typeCode);

// Any "demo_script.bin" as timeline text, decoded as the player decodes it: every command
// as a line that compiles back to the same arguments, each argument's text, integer and float
// forms on comment lines beneath, and comments where the player drops a record or stops.
std::string dumpScript(const std::uint8_t* bytes, std::size_t size, const std::string& fileName);
