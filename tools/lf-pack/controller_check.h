#pragma once
// Controller keys in time order: the player never sorts a Controller1D's keys, and a curve
// whose times run backwards is not defined. Finds the controllers of a description at any
// depth (nested records in the writer's own form) and reads each with Controller1D::readProps.
#include "content_findings.h"

#include <string>
#include <string_view>

// "controller keys out of time order: key <i> at <t> ms follows key <i-1> at <u> ms" for the
// first such pair of a Controller1D record text, or "" when its keys are in order.
std::string controllerKeyOrderProblem(std::string_view controllerText);

// Every Controller1D record in the PropertySet text (the text itself included), reported
// under file at its JSON path below path ("$" for a whole description file).
void checkControllers(std::string_view text, const std::string& file, const std::string& path, Findings& findings);
