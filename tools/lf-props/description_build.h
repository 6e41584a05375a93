#pragma once
// A JSON description file's text to its PropertySet bytes, checked against the record kinds
// the player's loaders read: what lf-props build writes, and what the preview tool serves for
// a description it compiles on the fly.
#include "description_check.h"

#include <string>

struct DescriptionBuild {
    std::string bytes;       // meaningful only when check.errors is empty
    DescriptionCheck check;  // findings of checkDescription
};

// Throws ToolError "FILE:LINE:COLUMN: message" for JSON that does not parse and
// "FILE: PATH: message" for a value that has no PropertySet form.
DescriptionBuild buildDescription(const std::string& text, const std::string& fileName);

// "FILE: PATH: message", the form every finding is shown in.
std::string findingText(const std::string& fileName, const DescriptionFinding& finding);
