#pragma once
// What a model file asks for that the import cannot keep, read from the file itself since the
// model importer passes over it without a word: a glTF's "extensionsRequired" that the importer
// does not honour (its meshes or materials would come out wrong or empty), and COLLADA spot
// lights' falloff exponents, which the importer turns into a guessed outer cone.
#include <filesystem>
#include <string>
#include <vector>

// One warning per finding, ready to print after the model's name.
std::vector<std::string> modelSourceWarnings(const std::filesystem::path& model);
