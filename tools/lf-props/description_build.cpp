/*
 * Turns a description's JSON text into PropertySet bytes plus its check findings, rewrapping parse
 * and conversion errors as ToolError messages that name the file.
 */
#include "description_build.h"

#include "props_json.h"
#include "tool_files.h"

DescriptionBuild buildDescription(const std::string& text, const std::string& fileName)
{
    nlohmann::json description;
    try {
        description = parseJsonText(text);
    } catch (const JsonSyntaxError& error) {
        throw ToolError(fileName + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": "
                        + error.what());
    }
    DescriptionBuild build;
    try {
        // Conversion runs before the check, so a value with no PropertySet form throws instead of
        // becoming a finding.
        build.bytes = propertyTextFromJson(description);
    } catch (const JsonPathError& error) {
        throw ToolError(fileName + ": " + error.path + ": " + error.what());
    }
    // The bytes are kept even when the check finds errors; the caller decides.
    build.check = checkDescription(description);
    return build;
}

std::string findingText(const std::string& fileName, const DescriptionFinding& finding)
{
    return fileName + ": " + finding.path + ": " + finding.message;
}
