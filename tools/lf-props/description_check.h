#pragma once
// Checks a JSON description against the record kinds the player's loaders read
// (description_kinds.h), before lf-props build writes it. Every record whose "Type" names a
// known kind is checked, wherever it sits, and so is every child that a checked record holds:
// unknown keys (with a "did you mean"), missing required keys, values of the wrong form,
// child records of a kind the parent does not hold, and list entries a loader never reaches.
// Records of an unknown "Type", or none, are left alone (effect and free-form descriptions);
// only a top-level one is worth a warning.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct DescriptionFinding {
    std::string path; // JSON path, "$" for the top-level record
    std::string message;
};

struct DescriptionCheck {
    std::vector<DescriptionFinding> errors;
    std::vector<DescriptionFinding> warnings;
};

// Expects a description that propertyTextFromJson accepts.
DescriptionCheck checkDescription(const nlohmann::json& description);
