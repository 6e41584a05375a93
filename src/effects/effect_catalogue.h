#pragma once
// Every effect kind the player registers, declared once: its name, what it draws, its
// parameters by position (after the Animate command's first five arguments) with their form,
// unit and meaning and the field of the kind's parameter structure (effect_parameters.h) each
// one fills, and a one-line example. The effects read their parameters through this
// declaration (readParameters); the authoring tools print and check by it: lf-script checks
// each Animate against it and prints it as its reference, lf-pack check follows the
// parameters that name pictures, scenes and files. Device-free, so the tools link it.
#include "anim/controller_1d.h"
#include "timeline/command_argument.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// The form an effect reads a parameter in, and what the tools may check about it.
enum class ParameterForm {
    Integer,     // a whole number (hex allowed); the player reads the integer form
    Float,       // a number; the player reads the float form
    Colour,      // an integer holding 0xAARRGGBB
    Text,        // free text
    RenderTarget, // an integer: a render target, 0 the screen or a slot targets.bin creates
    PictureName, // text: a name in the texture list (or "<Target N>")
    SceneName,   // text: a scene name in the scene list
    FileName,    // text: a file of the show's archive
    Controller,  // text: a Controller1D description (PropertySet text)
    Description, // text: another PropertySet description
};

// The type of the field a parameter of the form fills: the integer, float or text form of its
// argument, a colour's bits, or the controller read from the text.
template <ParameterForm form>
using ParameterField = std::conditional_t<
    form == ParameterForm::Integer || form == ParameterForm::RenderTarget, std::int32_t,
    std::conditional_t<form == ParameterForm::Float, float,
                       std::conditional_t<form == ParameterForm::Colour, std::uint32_t,
                                          std::conditional_t<form == ParameterForm::Controller, Controller1D,
                                                             std::string>>>>;

// The values an integer parameter is documented for, both ends included.
struct IntegerRange {
    std::int32_t lowest;
    std::int32_t highest = std::numeric_limits<std::int32_t>::max();
};

struct ParameterOptions {
    // An empty text is a meaningful value here (StencilWorks' "" = no mask), not a missing name.
    bool mayBeEmpty = false;
    std::optional<IntegerRange> range = std::nullopt;
};

struct EffectParameter {
    std::string_view name;
    ParameterForm form;
    // Unit, range and what the values mean, e.g. "0 = opaque, 1-6 blend modes".
    std::string_view meaning;
    bool mayBeEmpty;
    std::optional<IntegerRange> range;
    // The parameter structure the field belongs to (structureTag), and the field itself, a
    // ParameterField<form>, found in a structure of that type.
    const void* structure;
    void* (*field)(void* parameters);
};

// One address per parameter structure, naming its type at run time.
template <class Parameters>
inline constexpr char structureTag = 0;

namespace effect_catalogue_detail {

template <class Member>
struct MemberOf;
template <class Structure, class Field>
struct MemberOf<Field Structure::*> {
    using StructureType = Structure;
    using FieldType = Field;
};

template <auto member>
void* fieldOf(void* parameters)
{
    using Structure = typename MemberOf<decltype(member)>::StructureType;
    return &(static_cast<Structure*>(parameters)->*member);
}

} // namespace effect_catalogue_detail

// A parameter of the form that fills `member`; a field of another type than the form's does
// not compile.
template <auto member, ParameterForm form>
constexpr EffectParameter declareParameter(std::string_view name, std::string_view meaning,
                                           ParameterOptions options = {})
{
    using Member = effect_catalogue_detail::MemberOf<decltype(member)>;
    static_assert(std::is_same_v<typename Member::FieldType, ParameterField<form>>,
                  "the field's type is not the one its form fills");
    return {name, form, meaning, options.mayBeEmpty, options.range, &structureTag<typename Member::StructureType>,
            &effect_catalogue_detail::fieldOf<member>};
}

struct EffectKindInfo {
    std::string_view name;
    std::string_view summary;
    std::span<const EffectParameter> parameters;
    // One timeline line using the kind.
    std::string_view example;
};

// The form as an author reads it in messages and help, e.g. "integer", "picture name".
std::string_view parameterFormName(ParameterForm form);

// Every kind, in alphabetical order of name.
std::span<const EffectKindInfo> effectCatalogue();
// The kind with exactly this (case-sensitive) name, or none.
const EffectKindInfo* findEffectKind(std::string_view name);

// Stores the argument in the field, in the form's way: the argument's integer form (a colour
// its bits), float form, or text, or the controller read from the text.
void storeParameter(ParameterForm form, void* field, const CommandArgument& argument);

// The parameters of an Animate as its kind declares them: parameter i from the argument at i
// (a missing one reads as an empty argument, text "" and 0). Throws std::logic_error when the
// kind named by Parameters::kindName is not declared with that structure.
template <class Parameters>
Parameters readParameters(const CommandArguments& arguments)
{
    const EffectKindInfo* kind = findEffectKind(Parameters::kindName);
    if (!kind)
        throw std::logic_error("effect kind \"" + std::string(Parameters::kindName) + "\" is not declared");
    Parameters parameters;
    for (std::size_t i = 0; i < kind->parameters.size(); ++i) {
        const EffectParameter& parameter = kind->parameters[i];
        if (parameter.structure != &structureTag<Parameters>)
            throw std::logic_error("effect kind \"" + std::string(kind->name) + "\" declares parameter \"" +
                                   std::string(parameter.name) + "\" in another structure");
        storeParameter(parameter.form, parameter.field(&parameters), argumentAt(arguments, i));
    }
    return parameters;
}
