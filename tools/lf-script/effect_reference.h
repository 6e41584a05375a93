#pragma once
// The effect kinds as an author reads them, generated from the effect catalogue so that the
// help and the README never fall behind the player: a Markdown reference (`lf-script effects`,
// the README's "Effect kinds" section) and a plain-text overview for `lf-script --help`.
#include <string>

// "### Effect kinds", how parameters are written, then per kind its summary, a table of its
// parameters and its example line.
std::string effectReferenceMarkdown();

// Per kind its summary and parameters by name and form, wrapped for a terminal.
std::string effectHelpText();
