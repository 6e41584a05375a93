/*
 * Builds the effect reference from the catalogue in two shapes: Markdown, with one list of
 * parameter forms and a section per kind, and wrapped plain text for the usage message. Both walk
 * effectCatalogue() in order; formWriting supplies the prose per form, tableCell fits a meaning
 * into a table row and wrapped breaks lines at helpWidth.
 */
#include "effect_reference.h"

#include "effects/effect_catalogue.h"

#include <string_view>

namespace {

// Longest line effectHelpText writes, indent included.
constexpr std::size_t helpWidth = 96;

// How an author writes a value of the form in the timeline text.
std::string_view formWriting(ParameterForm form)
{
    switch (form) {
    case ParameterForm::Integer: return "a whole number, decimal or `0x` hexadecimal";
    case ParameterForm::RenderTarget:
        return "a whole number naming a render target: 0 the screen, 1-4 the slots that `targets.json` creates "
               "(`lf-props --help` tells how)";
    case ParameterForm::Float: return "a number, with or without a point (`1`, `0.5`, `1e3`)";
    case ParameterForm::Colour: return "a hexadecimal integer, `0xAARRGGBB` or `0xRRGGBB`";
    case ParameterForm::Text: return "a quoted text or a bare word";
    case ParameterForm::PictureName:
        return "a quoted name from the texture list (`textures.json`), or `\"<Target N>\"` for render target N";
    case ParameterForm::SceneName: return "a quoted scene file name, a key of the scene list (`scenes.json`)";
    case ParameterForm::FileName: return "a quoted name of a file packed into the show";
    case ParameterForm::Controller:
        return "an animated value over the effect's elapsed time in ms: "
               "`{\"$controller\": [[time, value, curve...], ...]}` (curves linear, hold, bezier, hermite), "
               "or `json:\"file\"` holding one";
    case ParameterForm::Description: return "a JSON description `{...}` or `json:\"file\"`";
    }
    // Reached only for a form value outside the listed cases, giving an empty description.
    return {};
}

// A meaning as a table cell: quoted names and texts as code, so that "<Target N>" is not
// read as markup, and no bar that would end the cell.
std::string tableCell(std::string_view text)
{
    std::string cell;
    bool quoted = false;
    for (const char c : text) {
        // Each double quote toggles between opening and closing a code span, keeping the quote
        // inside it: "<Target N>" becomes `"<Target N>"`.
        if (c == '"') {
            cell += quoted ? "\"`" : "`\"";
            quoted = !quoted;
        } else {
            cell += c == '|' ? std::string("\\|") : std::string(1, c);
        }
    }
    return cell;
}

// The forms the catalogue uses, each once, in the order of first use.
std::string formsMarkdown()
{
    std::string out;
    // Indexed by the form's enum value, so each form is described at its first use and skipped
    // afterwards.
    bool seen[static_cast<int>(ParameterForm::Description) + 1] = {};
    for (const EffectKindInfo& kind : effectCatalogue()) {
        for (const EffectParameter& parameter : kind.parameters) {
            bool& listed = seen[static_cast<int>(parameter.form)];
            if (!listed) {
                listed = true;
                out += "- " + std::string(parameterFormName(parameter.form)) + ": "
                    + std::string(formWriting(parameter.form)) + "\n";
            }
        }
    }
    return out;
}

std::string kindMarkdown(const EffectKindInfo& kind)
{
    std::string out = "#### " + std::string(kind.name) + "\n\n" + std::string(kind.summary) + "\n\n";
    out += "| # | Parameter | Form | Meaning |\n|---|---|---|---|\n";
    for (std::size_t i = 0; i < kind.parameters.size(); ++i) {
        const EffectParameter& parameter = kind.parameters[i];
        out += "| " + std::to_string(i + 1) + " | " + std::string(parameter.name) + " | "
            + std::string(parameterFormName(parameter.form)) + " | " + tableCell(parameter.meaning) + " |\n";
    }
    // The example is indented four spaces, which Markdown shows as a code block.
    return out + "\n    " + std::string(kind.example) + "\n";
}

// The words of `text` in lines of at most helpWidth characters, the first after `firstIndent`
// spaces, the others after `indent`.
std::string wrapped(std::string_view text, std::size_t firstIndent, std::size_t indent)
{
    std::string out(firstIndent, ' ');
    std::size_t lineIndent = firstIndent;
    std::size_t lineLength = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // Words are split at single spaces; repeated spaces give empty words that are skipped, and
        // the text after the last space runs to the end.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) {
            continue;
        }
        // A word moves to a new line when it would pass helpWidth, but never from an empty line,
        // so an overlong word stands alone. With indent 6 and 85 characters on the line, a
        // 6-letter word needs 6 + 85 + 1 + 6 = 98 > 96 and starts the next line.
        if (lineLength > 0 && lineIndent + lineLength + 1 + word.size() > helpWidth) {
            out += "\n" + std::string(indent, ' ');
            lineIndent = indent;
            lineLength = 0;
        }
        out += lineLength == 0 ? std::string() : std::string(" ");
        out += word;
        lineLength += (lineLength == 0 ? 0 : 1) + word.size();
    }
    return out + "\n";
}

} // namespace

std::string effectReferenceMarkdown()
{
    // The introduction, then the forms once, then a section per kind, each after a blank line.
    std::string out = "### Effect kinds\n\n"
                      "An `Animate` command names its effect kind and, after its start offset, duration, render "
                      "target and channel, gives the kind's parameters in the order below: "
                      "`TIME Animate KIND start-offset duration target channel parameters...`. "
                      "`lf-script compile` refuses an unknown kind, a wrong number of parameters and a parameter "
                      "of the wrong form, naming the file, line and column. The forms:\n\n";
    out += formsMarkdown();
    for (const EffectKindInfo& kind : effectCatalogue()) {
        out += "\n" + kindMarkdown(kind);
    }
    return out;
}

std::string effectHelpText()
{
    std::string out;
    for (const EffectKindInfo& kind : effectCatalogue()) {
        std::string line = std::string(kind.name) + ":";
        for (const EffectParameter& parameter : kind.parameters) {
            // The first parameter is found by its address in the contiguous parameter list and
            // follows the colon with a space; later ones take a comma.
            line += (&parameter == kind.parameters.data() ? " " : ", ") + std::string(parameter.name) + " ("
                + std::string(parameterFormName(parameter.form)) + ")";
        }
        // Name and parameters hang at column 2 with continuation lines at 6; the summary sits
        // wholly at 6.
        out += wrapped(line, 2, 6);
        out += wrapped(kind.summary, 6, 6);
    }
    return out;
}
