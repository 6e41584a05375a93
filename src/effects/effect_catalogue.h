#pragma once
// What an author needs to know about every effect kind the player registers: its name, what
// it draws, its parameters by position (after the Animate command's first five arguments) with
// their form, unit and meaning, and a one-line example. Device-free, so the authoring tools
// link it: lf-script checks each Animate against it and prints it in its help, lf-pack check
// follows the parameters that name pictures and scenes. A unit test holds it equal to the
// registry's list of kinds.
#include <span>
#include <string_view>

// The form an effect reads a parameter in, and what the tools may check about it.
enum class ParameterForm {
    Integer,     // a whole number (hex allowed); the player reads the integer form
    Float,       // a number; the player reads the float form
    Colour,      // an integer holding 0xAARRGGBB
    Text,        // free text
    PictureName, // text: a name in the texture list (or "<Target N>")
    SceneName,   // text: a scene name in the scene list
    FileName,    // text: a file of the show's archive
    Controller,  // text: a Controller1D description (PropertySet text)
    Description, // text: another PropertySet description
};

struct EffectParameter {
    std::string_view name;
    ParameterForm form;
    // Unit, range and what the values mean, e.g. "0 = opaque, 1-6 blend modes".
    std::string_view meaning;
    // An empty text is a meaningful value here (StencilWorks' "" = no mask), not a missing name.
    bool mayBeEmpty = false;
};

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
