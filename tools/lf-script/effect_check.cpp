#include "effect_check.h"

#include "data/property_set.h"
#include "effects/effect_catalogue.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t effectNameArgument = 0;
constexpr std::size_t channelArgument = 4;
constexpr std::size_t firstParameterArgument = 5;

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edits (insert, delete, replace, swap of neighbours) between two names, ignoring case.
std::size_t nameDistance(std::string_view a, std::string_view b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

std::string unknownEffectMessage(const std::string& name)
{
    std::string known;
    const EffectKindInfo* closest = nullptr;
    std::size_t closestDistance = 0;
    for (const EffectKindInfo& kind : effectCatalogue()) {
        known += (known.empty() ? "" : ", ") + std::string(kind.name);
        const std::size_t distance = nameDistance(name, kind.name);
        if (!closest || distance < closestDistance) {
            closest = &kind;
            closestDistance = distance;
        }
    }
    std::string message = "unknown effect \"" + name + "\"";
    // A slip of case or of a couple of letters, not a different word.
    if (closest && closestDistance <= 2 && closestDistance * 2 < closest->name.size()) {
        message += " (did you mean \"" + std::string(closest->name) + "\"?)";
    }
    return message + "; the effects are " + known;
}

std::string parameterList(const EffectKindInfo& kind)
{
    std::string list;
    for (const EffectParameter& parameter : kind.parameters) {
        list += (list.empty() ? "" : ", ") + std::string(parameter.name);
    }
    return list;
}

std::string countMessage(const EffectKindInfo& kind, std::size_t given)
{
    const std::size_t wanted = kind.parameters.size();
    std::string message = std::string(kind.name) + " takes " + std::to_string(wanted)
        + (wanted == 1 ? " parameter (" : " parameters (") + parameterList(kind) + "), this Animate gives "
        + std::to_string(given);
    if (given < wanted) {
        const EffectParameter& missing = kind.parameters[given];
        message += ": " + std::string(missing.name) + " (" + std::string(parameterFormName(missing.form))
            + ") is missing";
    }
    return message;
}

std::string_view tagName(ScriptArgumentTag tag)
{
    switch (tag) {
    case ScriptArgumentTag::integer: return "an integer";
    case ScriptArgumentTag::floatingPoint: return "a float";
    case ScriptArgumentTag::text: return "a text";
    }
    return "a value";
}

// What the form wants, as the author writes it; empty when the argument fits the form.
std::string formProblem(ParameterForm form, const ScriptArgument& argument)
{
    using Tag = ScriptArgumentTag;
    switch (form) {
    case ParameterForm::Integer:
    case ParameterForm::Colour:
        return argument.tag == Tag::integer ? std::string() : "an integer";
    case ParameterForm::Float:
        return argument.tag != Tag::text ? std::string() : "a number";
    case ParameterForm::Controller:
        if (argument.tag == Tag::text && PropertySet(argument.text).get("Type") == "Controller1D") {
            return {};
        }
        return "a controller ({\"$controller\": [[time, value], ...]}, or a Controller1D description)";
    case ParameterForm::Text:
    case ParameterForm::PictureName:
    case ParameterForm::SceneName:
    case ParameterForm::FileName:
    case ParameterForm::Description:
        return argument.tag == Tag::text ? std::string() : "a " + std::string(parameterFormName(form)) + " (text)";
    }
    return {};
}

std::string kindMessage(const EffectKindInfo& kind, std::size_t index, const std::string& wanted,
                        const ScriptArgument& given)
{
    const EffectParameter& parameter = kind.parameters[index];
    const std::string what = given.tag == ScriptArgumentTag::text && wanted.starts_with("a controller")
        ? "a text that is not a Controller1D description"
        : std::string(tagName(given.tag));
    return std::string(kind.name) + " parameter " + std::to_string(index + 1) + ", " + std::string(parameter.name)
        + ", is " + wanted + ", not " + what;
}

} // namespace

std::optional<EffectArgumentProblem> effectArgumentProblem(const std::vector<ScriptArgument>& arguments)
{
    if (arguments.size() < firstParameterArgument) {
        return std::nullopt;
    }
    const std::int32_t channel = arguments[channelArgument].intValue;
    if (channel < 0 || channel > 7) {
        return std::nullopt;
    }
    const std::string& name = arguments[effectNameArgument].text;
    const EffectKindInfo* kind = findEffectKind(name);
    if (!kind) {
        return EffectArgumentProblem{effectNameArgument, unknownEffectMessage(name)};
    }
    const std::size_t given = arguments.size() - firstParameterArgument;
    const std::size_t checked = std::min(given, kind->parameters.size());
    for (std::size_t i = 0; i < checked; ++i) {
        const ScriptArgument& argument = arguments[firstParameterArgument + i];
        const std::string wanted = formProblem(kind->parameters[i].form, argument);
        if (!wanted.empty()) {
            return EffectArgumentProblem{firstParameterArgument + i, kindMessage(*kind, i, wanted, argument)};
        }
    }
    if (given != kind->parameters.size()) {
        return EffectArgumentProblem{firstParameterArgument + checked, countMessage(*kind, given)};
    }
    return std::nullopt;
}
