// The catalogue the tools read names exactly the kinds the player registers, and every
// parameter it documents reaches, from the kind's own example line, the field its effect reads.
#include "effects/effect_catalogue.h"
#include "effects/effect_parameters.h"
#include "script_source.h"
#include "timeline/command_record.h"
#include "timeline/effect_registry.h"
#include "timeline/script_frames.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace {

// The example's arguments as written, split at spaces outside quotes, braces and brackets.
std::vector<std::string> writtenArguments(std::string_view line)
{
    // Splits the example line into its written arguments. Quote marks stay inside the word, and
    // braces or brackets inside quotes leave the depth alone. For example, `1000 Animate "a b"
    // {"k": [1, 2]}` gives four words, and the last two keep their inner spaces.
    std::vector<std::string> words;
    std::string word;
    int depth = 0;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '{' || c == '['))
            ++depth;
        else if (!quoted && (c == '}' || c == ']'))
            --depth;
        // A space splits words only at the top level outside quotes. Runs of spaces yield no empty
        // words, because an empty word is never pushed.
        if (c == ' ' && !quoted && depth == 0) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no space after it, so it is pushed here.
    if (!word.empty())
        words.push_back(word);
    return words;
}

// What an effect's field holds, and what the example writes for it, in one text:
// integers and colours in decimal, floats as written by std::to_string, texts as they are,
// controllers as "time:value" per key.
std::string controllerText(const std::vector<std::int32_t>& times, const std::vector<float>& values)
{
    // Writes one "time:value " pair per key, trailing space included. Both sides of the comparison
    // use this, so floats agree at std::to_string's six decimals.
    std::string text;
    for (std::size_t i = 0; i < times.size(); ++i)
        text += std::to_string(times[i]) + ":" + std::to_string(values[i]) + " ";
    return text;
}

// `field` points into a parameters structure. The form alone decides how it is cast and printed.
std::string fieldText(ParameterForm form, void* field)
{
    switch (form) {
    case ParameterForm::Integer:
    case ParameterForm::RenderTarget:
        return std::to_string(*static_cast<std::int32_t*>(field));
    case ParameterForm::Colour:
        return std::to_string(*static_cast<std::uint32_t*>(field));
    case ParameterForm::Float:
        return std::to_string(*static_cast<float*>(field));
    case ParameterForm::Controller: {
        const auto& controller = *static_cast<Controller1D*>(field);
        std::vector<float> values;
        for (const Key1D& key : controller.keys())
            values.push_back(key.value);
        return controllerText(controller.times(), values);
    }
    // Every other form is read as a std::string.
    default:
        return *static_cast<std::string*>(field);
    }
}

// Normalises the written word to the same text that fieldText gives for the decoded field.
std::string writtenText(ParameterForm form, const std::string& word)
{
    switch (form) {
    case ParameterForm::Integer:
    case ParameterForm::RenderTarget:
        // Base 0 takes a 0x prefix as hexadecimal, so "0x10" and "16" both give "16".
        return std::to_string(std::stoi(word, nullptr, 0));
    case ParameterForm::Colour:
        // Colours are written as hexadecimal without a prefix: "FF0000" gives "16711680", the
        // decimal of the stored 32-bit value.
        return std::to_string(std::stoul(word, nullptr, 16));
    case ParameterForm::Float:
        // Round-tripping through stof makes "0.5" and "0.50" both read "0.500000".
        return std::to_string(std::stof(word));
    case ParameterForm::Controller: {
        std::vector<std::int32_t> times;
        std::vector<float> values;
        // The controller is a JSON object whose "$controller" entry lists [time, value] pairs.
        const nlohmann::json written = nlohmann::json::parse(word);
        for (const auto& key : written.at("$controller")) {
            times.push_back(key.at(0).get<std::int32_t>());
            values.push_back(key.at(1).get<float>());
        }
        return controllerText(times, values);
    }
    default:
        // Quotes are stripped only when the word starts with one and has at least two characters.
        // The last character is dropped without being checked.
        return word.size() >= 2 && word.front() == '"' ? word.substr(1, word.size() - 2) : word;
    }
}

// The example compiled and decoded as the player decodes a timeline record: the arguments
// after the Animate's first five.
CommandArguments decodedParameters(std::string_view example)
{
    std::vector<std::string> warnings;
    // Compiles the one-line source and encodes it as the player reads a script. Only the first
    // frame is decoded.
    const std::string bytes = encodeScript(compileScriptSource(example, "example.lfs", warnings));
    ScriptFrameReader frames(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto frame = frames.next();
    if (!frame)
        return {};
    const auto length = static_cast<std::size_t>(frame->length);
    const CommandArguments arguments = decodeArguments(frame->record + recordHeaderSize, length - recordHeaderSize);
    // The first five decoded arguments (the kind and its four fixed ones) are dropped, so index 0
    // is the first documented parameter. A record with fewer than five arguments gives an empty
    // list.
    return arguments.size() < 5 ? CommandArguments{} : CommandArguments(arguments.begin() + 5, arguments.end());
}

// Each parameter's field as the effect receives it, through the kind's own structure.
template <class Parameters>
std::vector<std::string> fieldsRead(const CommandArguments& arguments)
{
    Parameters parameters = readParameters<Parameters>(arguments);
    std::vector<std::string> fields;
    // Walks the catalogue's parameter list for the kind. Each entry's field accessor finds its
    // field inside this local structure, so the order matches the documented order.
    for (const EffectParameter& parameter : findEffectKind(Parameters::kindName)->parameters)
        fields.push_back(fieldText(parameter.form, parameter.field(&parameters)));
    return fields;
}

// Pairs a kind name with the reader instantiated for that kind's own structure.
struct KindStructure {
    std::string_view kind;
    std::vector<std::string> (*read)(const CommandArguments&);
};

// One row per structure. The final test below fails if any catalogued kind lacks a row.
const KindStructure structures[] = {
    {BlurParameters::kindName, fieldsRead<BlurParameters>},
    {CrossFadeParameters::kindName, fieldsRead<CrossFadeParameters>},
    {DeformTargetParameters::kindName, fieldsRead<DeformTargetParameters>},
    {FadeParameters::kindName, fieldsRead<FadeParameters>},
    {FrameParameters::kindName, fieldsRead<FrameParameters>},
    {ImageParameters::kindName, fieldsRead<ImageParameters>},
    {RadialBlurParameters::kindName, fieldsRead<RadialBlurParameters>},
    {SceneParameters::kindName, fieldsRead<SceneParameters>},
    {ScrollParameters::kindName, fieldsRead<ScrollParameters>},
    {StencilWorksParameters::kindName, fieldsRead<StencilWorksParameters>},
};

TEST(EffectCatalogue, NamesTheKindsTheRegistryHolds)
{
    std::vector<std::string> catalogued;
    for (const EffectKindInfo& kind : effectCatalogue()) {
        catalogued.emplace_back(kind.name);
    }
    // Compares vectors, so the catalogue must list the kinds in the registry's order, not just the
    // same set.
    EXPECT_EQ(catalogued, EffectRegistry::instance().typeNames());
}

TEST(EffectCatalogue, FindsKindsByTheirExactName)
{
    ASSERT_NE(findEffectKind("CrossFade"), nullptr);
    // Lookup is exact: a different case or an empty name finds nothing.
    EXPECT_EQ(findEffectKind("CrossFade")->parameters.size(), 3u);
    EXPECT_EQ(findEffectKind("crossfade"), nullptr);
    EXPECT_EQ(findEffectKind(""), nullptr);
}

TEST(EffectCatalogue, EveryDocumentedParameterReachesItsFieldFromTheExample)
{
    std::set<std::string_view> checked;
    for (const KindStructure& structure : structures) {
        SCOPED_TRACE(std::string(structure.kind));
        const EffectKindInfo* kind = findEffectKind(structure.kind);
        ASSERT_NE(kind, nullptr);
        checked.insert(kind->name);
        // The line's words: time, "Animate", the kind, its four fixed arguments, then the parameters.
        const std::vector<std::string> words = writtenArguments(kind->example);
        // Seven words come before the parameters: time, "Animate", the kind and four fixed
        // arguments. This check also keeps words[7 + i] in range below.
        ASSERT_EQ(words.size(), 7 + kind->parameters.size()) << kind->example;
        const std::vector<std::string> fields = structure.read(decodedParameters(kind->example));
        ASSERT_EQ(fields.size(), kind->parameters.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const EffectParameter& parameter = kind->parameters[i];
            EXPECT_EQ(fields[i], writtenText(parameter.form, words[7 + i]))
                << "parameter " << i + 1 << " \"" << parameter.name << "\", written " << words[7 + i];
        }
    }
    std::set<std::string_view> catalogued;
    for (const EffectKindInfo& kind : effectCatalogue())
        catalogued.insert(kind.name);
    // Both are sets, so a kind checked twice counts once. Only a catalogue kind with no row, or a
    // row for an uncatalogued kind, fails here.
    EXPECT_EQ(checked, catalogued) << "every kind of the catalogue has a row above";
}

// A structure whose kind is declared with another structure's fields.
struct Misdeclared : FadeParameters {
    // The fields are FadeParameters', but the kind name is "Frame".
    static constexpr std::string_view kindName = "Frame";
};

TEST(EffectCatalogue, ReadingThroughAnotherKindsStructureIsRefused)
{
    // readParameters is expected to throw std::logic_error even with no arguments at all.
    EXPECT_THROW(readParameters<Misdeclared>({}), std::logic_error);
}

} // namespace
