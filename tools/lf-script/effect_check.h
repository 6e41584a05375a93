#pragma once
// The Animate command checked against the effect catalogue: the effect name must be a kind the
// player registers, and the effect parameters (the arguments from the sixth on) must be as
// many, and of the forms, that kind reads. Used by the compiler, which reports a problem at
// the argument it concerns, and by dump, which writes such a record by its code.
#include "script_source.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct EffectArgumentProblem {
    // Index into the Animate's arguments; the argument count when a parameter is missing.
    std::size_t argument;
    std::string message;
};

// The first problem of an Animate whose first five arguments have their forms (see
// kindArgumentProblem), or none. An inert Animate (channel outside 0..7) is not checked: the
// player creates no effect for it, and an author may park a command there to switch it off.
std::optional<EffectArgumentProblem> effectArgumentProblem(const std::vector<ScriptArgument>& arguments);
