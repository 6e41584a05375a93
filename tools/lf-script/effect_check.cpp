/*
 * Checks an Animate command's arguments against the effect catalogue and returns the first problem
 * with the index of the argument it concerns. effectArgumentProblem finds the kind by name; for a
 * short list it asks missingParameters where the gap lies, otherwise it compares each given
 * argument with the form formProblem demands, and finally checks the count. The message builders
 * turn each case into text naming parameters by name and form.
 */
#include "effect_check.h"

#include "data/property_set.h"
#include "effects/effect_catalogue.h"
#include "name_suggestion.h"

#include <optional>
#include <span>
#include <vector>

namespace {

// Positions in the Animate's argument list: the effect name first, the channel fifth, and the
// effect's own parameters from the sixth on.
constexpr std::size_t effectNameArgument = 0;
constexpr std::size_t channelArgument = 4;
constexpr std::size_t firstParameterArgument = 5;

// Lists every catalogue name and, when closestName finds one near the given name, suggests it
// before the list.
std::string unknownEffectMessage(const std::string& name)
{
    std::vector<std::string> names;
    std::string known;
    for (const EffectKindInfo& kind : effectCatalogue()) {
        names.emplace_back(kind.name);
        known += (known.empty() ? "" : ", ") + std::string(kind.name);
    }
    std::string message = "unknown effect \"" + name + "\"";
    if (const std::optional<std::string> meant = closestName(name, names))
        message += " (did you mean \"" + *meant + "\"?)";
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

// `missing` is the index of the first parameter left out, when too few are given.
std::string countMessage(const EffectKindInfo& kind, std::size_t given, std::size_t missing)
{
    const std::size_t wanted = kind.parameters.size();
    std::string message = std::string(kind.name) + " takes " + std::to_string(wanted)
        + (wanted == 1 ? " parameter (" : " parameters (") + parameterList(kind) + "), this Animate gives "
        + std::to_string(given);
    // missing is read only when too few are given, naming the first absent parameter and its form:
    // a three-parameter kind given two ends "this Animate gives 2: NAME (FORM) is missing".
    if (given < wanted) {
        const EffectParameter& parameter = kind.parameters[missing];
        message += ": " + std::string(parameter.name) + " (" + std::string(parameterFormName(parameter.form))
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
    // Reached only for a tag value outside the named cases.
    return "a value";
}

// What the form wants, as the author writes it; empty when the argument fits the form.
std::string formProblem(ParameterForm form, const ScriptArgument& argument)
{
    using Tag = ScriptArgumentTag;
    // A Float also takes an integer; the integer forms take only an integer; a Controller takes
    // only a text whose PropertySet "Type" is "Controller1D".
    switch (form) {
    case ParameterForm::Integer:
    case ParameterForm::RenderTarget:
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

bool fits(std::span<const EffectParameter> parameters, std::span<const ScriptArgument> arguments)
{
    // Pairs arguments with parameters by position and stops at the first misfit; empty spans fit.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!formProblem(parameters[i].form, arguments[i]).empty()) {
            return false;
        }
    }
    return true;
}

// Where the parameters left out of a short Animate belong: the first position at which the
// given arguments fit the kind's forms with the missing ones skipped there, or none when no
// such position exists (then an argument is of the wrong form, too).
std::optional<std::size_t> missingParameters(const EffectKindInfo& kind, std::span<const ScriptArgument> given)
{
    const std::span<const EffectParameter> wanted = kind.parameters;
    // Called only when fewer arguments are given than the kind wants, so left is at least 1.
    const std::size_t left = wanted.size() - given.size();
    // Tries each gap position in turn. Forms (Text, Integer, Text) given (text, text): left is 1;
    // at 0 the Integer meets a text and fails; at 1 both prefix and suffix fit, so the missing
    // Integer is reported at argument 5 + 1 = 6.
    for (std::size_t at = 0; at <= given.size(); ++at) {
        if (fits(wanted.first(at), given.first(at)) && fits(wanted.subspan(at + left), given.subspan(at))) {
            return at;
        }
    }
    return std::nullopt;
}

std::string kindMessage(const EffectKindInfo& kind, std::size_t index, const std::string& wanted,
                        const ScriptArgument& given)
{
    const EffectParameter& parameter = kind.parameters[index];
    // For a Controller form given a text, says the text is not a Controller1D description rather
    // than just "a text"; the parameter number is one-based.
    const std::string what = given.tag == ScriptArgumentTag::text && wanted.starts_with("a controller")
        ? "a text that is not a Controller1D description"
        : std::string(tagName(given.tag));
    return std::string(kind.name) + " parameter " + std::to_string(index + 1) + ", " + std::string(parameter.name)
        + ", is " + wanted + ", not " + what;
}

} // namespace

std::optional<EffectArgumentProblem> effectArgumentProblem(const std::vector<ScriptArgument>& arguments)
{
    // With fewer than five arguments there is no channel to read, so nothing is checked.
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
    const std::span<const ScriptArgument> parameters(arguments.begin() + firstParameterArgument, arguments.end());
    const std::size_t given = parameters.size();
    // When no gap position fits, the gap at the end also failed, so one of the given arguments
    // misfits its form in order and the loop below reports it.
    if (given < kind->parameters.size()) {
        if (const std::optional<std::size_t> gap = missingParameters(*kind, parameters)) {
            return EffectArgumentProblem{firstParameterArgument + *gap, countMessage(*kind, given, *gap)};
        }
    }
    const std::size_t checked = std::min(given, kind->parameters.size());
    for (std::size_t i = 0; i < checked; ++i) {
        const std::string wanted = formProblem(kind->parameters[i].form, parameters[i]);
        if (!wanted.empty()) {
            return EffectArgumentProblem{firstParameterArgument + i, kindMessage(*kind, i, wanted, parameters[i])};
        }
    }
    // Reached with a count mismatch only when there are too many arguments; the index names the
    // first extra one.
    if (given != kind->parameters.size()) {
        return EffectArgumentProblem{firstParameterArgument + checked, countMessage(*kind, given, checked)};
    }
    return std::nullopt;
}
