/*
 * Tables pairing each text spelling with the token value it stands for, searched in both
 * directions. The parse functions lower-case their input and look it up by spelling; the naming
 * functions search the same tables by value, so the assembler and disassembler share one source
 * for every spelling. Lookups return the first matching row.
 */
#include "shader_syntax.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace lfshader {
namespace {

using shader::RegisterType;
using shader::SourceModifier;
using shader::Stage;

struct FileSpelling {
    std::string_view prefix; // lower case, followed by the register number
    Stage stage;
    RegisterType type;
};

// Within a stage each register type appears once, so registerName finds a single prefix per type,
// and no prefix in a stage begins another, so parseRegisterName cannot match two rows. Vertex a
// and pixel t share AddrOrTexture and differ only by stage.
constexpr FileSpelling kFiles[] = {
    { "r", Stage::Vertex, RegisterType::Temp },
    { "r", Stage::Pixel, RegisterType::Temp },
    { "v", Stage::Vertex, RegisterType::Input },
    { "v", Stage::Pixel, RegisterType::Input },
    { "c", Stage::Vertex, RegisterType::Const },
    { "c", Stage::Pixel, RegisterType::Const },
    { "a", Stage::Vertex, RegisterType::AddrOrTexture },
    { "t", Stage::Pixel, RegisterType::AddrOrTexture },
    { "od", Stage::Vertex, RegisterType::AttrOut },
    { "ot", Stage::Vertex, RegisterType::TexCrdOut },
};

// Index order is the rasteriser output number.
constexpr std::array<std::string_view, 3> kRastOutNames = { "opos", "ofog", "opts" };
// The written forms of the same outputs, in the same order as kRastOutNames.
constexpr std::array<std::string_view, 3> kRastOutSpellings = { "oPos", "oFog", "oPts" };

// A spelling matches a row only when negate, complement and suffix all agree, so "-" with "dz", or
// "1-" with any suffix, has no modifier.
constexpr SourceModifierSpelling kSourceModifiers[] = {
    { SourceModifier::None, false, false, "" },
    { SourceModifier::Negate, true, false, "" },
    { SourceModifier::Bias, false, false, "bias" },
    { SourceModifier::BiasNegate, true, false, "bias" },
    { SourceModifier::Sign, false, false, "bx2" },
    { SourceModifier::SignNegate, true, false, "bx2" },
    { SourceModifier::Complement, false, true, "" },
    { SourceModifier::X2, false, false, "x2" },
    { SourceModifier::X2Negate, true, false, "x2" },
    { SourceModifier::DivideZ, false, false, "dz" },
    { SourceModifier::DivideW, false, false, "dw" },
};

// Shared by both directions; 0 has no row, so an unshifted result gets no suffix.
constexpr std::pair<std::string_view, int> kShifts[] = {
    { "x2", 1 },
    { "x4", 2 },
    { "x8", 3 },
    { "d2", -1 },
    { "d4", -2 },
    { "d8", -3 },
};

} // namespace

std::string lowerCase(std::string_view text)
{
    std::string result(text);
    // The unsigned char parameter keeps std::tolower defined for bytes above 0x7F.
    std::transform(
        result.begin(), result.end(), result.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return result;
}

std::optional<RegisterName> parseRegisterName(std::string_view name, Stage stage)
{
    const std::string spelled = lowerCase(name);
    // Rasteriser outputs carry no number, so they are matched by their whole name before the
    // numbered prefixes.
    if (stage == Stage::Vertex) {
        for (std::size_t i = 0; i < kRastOutNames.size(); ++i) {
            if (spelled == kRastOutNames[i])
                return RegisterName { RegisterType::RastOut, std::uint16_t(i) };
        }
    }
    for (const FileSpelling& file : kFiles) {
        if (file.stage != stage || !spelled.starts_with(file.prefix))
            continue;
        // What follows the prefix must be one to four digits: "c12" gives 12, while "r", "r1x" and
        // "c12345" fall through the remaining rows and end as nullopt.
        const std::string_view digits = std::string_view(spelled).substr(file.prefix.size());
        // Four digits hold every register number a file can have; longer ones are no register.
        if (digits.empty() || digits.size() > 4
            || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        unsigned index = 0;
        // The digits were checked, so parsing cannot fail, and at most 9999 fits the 16-bit index.
        std::from_chars(digits.data(), digits.data() + digits.size(), index);
        return RegisterName { file.type, std::uint16_t(index) };
    }
    return std::nullopt;
}

std::string registerName(const RegisterName& reg, Stage stage)
{
    // An index outside the three outputs yields an empty name.
    if (stage == Stage::Vertex && reg.type == RegisterType::RastOut)
        return reg.index < kRastOutSpellings.size() ? std::string(kRastOutSpellings[reg.index]) : "";
    for (const FileSpelling& file : kFiles) {
        if (file.stage != stage || file.type != reg.type)
            continue;
        std::string prefix(file.prefix);
        // Other prefixes stay lower case, so temp 5 reads "r5".
        if (prefix[0] == 'o')
            prefix[1] = char(std::toupper(prefix[1])); // oD, oT
        return prefix + std::to_string(reg.index);
    }
    return "";
}

std::optional<ComponentLetter> componentLetter(char letter)
{
    constexpr std::string_view position = "xyzw";
    constexpr std::string_view colour = "rgba";
    const char c = char(std::tolower(static_cast<unsigned char>(letter)));
    // Position letters are tried first; after lower-casing, "A" is not in xyzw and comes out as
    // component 3 with colour set.
    if (const std::size_t at = position.find(c); at != std::string_view::npos)
        return ComponentLetter { int(at), false };
    if (const std::size_t at = colour.find(c); at != std::string_view::npos)
        return ComponentLetter { int(at), true };
    return std::nullopt;
}

std::string_view componentLetters(Stage stage)
{
    return stage == Stage::Vertex ? "xyzw" : "rgba";
}

std::optional<SourceModifier> sourceModifier(bool negate, bool complement, std::string_view suffix)
{
    std::string spelled = lowerCase(suffix);
    // The alternative suffixes are normalised before the search, so the disassembler always writes
    // dz and dw.
    if (spelled == "db")
        spelled = "dz";
    if (spelled == "da")
        spelled = "dw";
    for (const SourceModifierSpelling& entry : kSourceModifiers) {
        if (entry.negate == negate && entry.complement == complement && entry.suffix == spelled)
            return entry.modifier;
    }
    return std::nullopt;
}

SourceModifierSpelling sourceModifierSpelling(SourceModifier modifier)
{
    for (const SourceModifierSpelling& entry : kSourceModifiers) {
        if (entry.modifier == modifier)
            return entry;
    }
    // A modifier without a row is spelled as no modifier at all.
    return kSourceModifiers[0];
}

std::optional<int> resultShift(std::string_view suffix)
{
    const std::string spelled = lowerCase(suffix);
    for (const auto& [name, shift] : kShifts) {
        if (name == spelled)
            return shift;
    }
    return std::nullopt;
}

std::string_view resultShiftSuffix(int shift)
{
    for (const auto& [name, value] : kShifts) {
        if (value == shift)
            return name;
    }
    return "";
}

std::string versionName(Stage stage, int minor)
{
    // The major number is always written as 1: Pixel with minor 4 gives "ps.1.4".
    return std::string(stage == Stage::Vertex ? "vs" : "ps") + ".1." + std::to_string(minor);
}

} // namespace lfshader
