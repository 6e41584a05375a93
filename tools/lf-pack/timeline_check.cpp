/*
 * Reads demo_script.bin through ShowContent and walks its frames, numbering every frame from 1.
 * For each record whose header has the Animate type code, it decodes the arguments, looks up the
 * effect kind named by argument 0 and checks each catalogue parameter according to its form.
 * Problems become errors that name the record, its time and the parameter. A missing script gives
 * a single warning instead.
 */
#include "timeline_check.h"

#include "controller_check.h"
#include "effects/effect_catalogue.h"
#include "services/demo_clock.h"
#include "timeline/command_record.h"
#include "timeline/script_frames.h"

#include <algorithm>

namespace {

const std::string scriptFile = "demo_script.bin";
// The type code of Animate records; their first five arguments precede the effect's parameters.
constexpr std::int32_t animateCode = 2;
// Catalogue parameter i, counted from 0, is argument 5 + i. The second parameter therefore reads
// argument 6 and is reported as "parameter 2".
constexpr std::size_t effectParametersStart = 5;
bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string sceneProblem(const std::string& name, const ShowLists& lists)
{
    if (contains(lists.scenes, name))
        return {};
    // The player stops with "Scene \"<name>\" not found".
    return "scene " + quotedName(name) + " is not in the scene list (scenes.bin)" + didYouMean(name, lists.scenes);
}

void checkParameter(const EffectParameter& parameter, const std::string& value, const std::string& where,
                    const ShowContent& content, const ShowLists& lists, Findings& findings)
{
    std::string problem;
    switch (parameter.form) {
    case ParameterForm::PictureName:
        // Only an empty name for a parameter that may be empty skips the picture check; any
        // non-empty name is still checked.
        if (!(value.empty() && parameter.mayBeEmpty))
            problem = pictureProblem(value, lists);
        break;
    case ParameterForm::SceneName:
        problem = sceneProblem(value, lists);
        break;
    case ParameterForm::FileName:
        // find lowers the name as the player does, so a name that differs from an archive name
        // only in A to Z case passes.
        if (!content.find(value))
            problem = content.missingFile("file", value);
        break;
    case ParameterForm::Controller:
        problem = controllerKeyOrderProblem(value);
        break;
    case ParameterForm::Description:
        // Description checks report through findings themselves instead of setting `problem`.
        checkControllers(value, scriptFile, where, findings);
        break;
    // Forms not listed here get no check in this function.
    default:
        break;
    }
    // A parameter gives at most one error from this function.
    if (!problem.empty())
        findings.error(scriptFile, where, problem);
}

void checkAnimate(std::size_t number, std::int32_t time, const CommandArguments& arguments,
                  const ShowContent& content, const ShowLists& lists, Findings& findings)
{
    const std::string& kindName = argumentAt(arguments, 0).text;
    const std::string where =
        "record " + std::to_string(number) + " at " + formatDemoTime(time) + " (Animate " + kindName + ")";
    const EffectKindInfo* kind = findEffectKind(kindName);
    // The parameters are not checked for an unknown kind, because which arguments mean what comes
    // from the kind's catalogue entry.
    if (!kind) {
        std::vector<std::string> names;
        for (const EffectKindInfo& info : effectCatalogue())
            names.emplace_back(info.name);
        findings.error(scriptFile, where,
                       "effect kind " + quotedName(kindName) + " is not one the player knows" +
                           didYouMean(kindName, names));
        return;
    }
    for (std::size_t i = 0; i < kind->parameters.size(); ++i) {
        const EffectParameter& parameter = kind->parameters[i];
        const std::string place = where + ", parameter " + std::to_string(i + 1) + " " + quotedName(parameter.name);
        checkParameter(parameter, argumentAt(arguments, effectParametersStart + i).text, place, content, lists,
                       findings);
    }
}

} // namespace

void checkTimeline(const ShowContent& content, const ShowLists& lists, Findings& findings)
{
    const auto bytes = content.read(scriptFile);
    if (!bytes) {
        findings.warning(scriptFile, "", "not in the folder: the show ends as soon as it starts");
        return;
    }
    ScriptFrameReader frames(bytes->data(), bytes->size());
    std::size_t number = 0;
    while (const auto frame = frames.next()) {
        // Every frame is counted, including skipped ones, so the record number matches the
        // record's position in the script.
        ++number;
        const std::size_t length = static_cast<std::size_t>(frame->length);
        const auto header = readRecordHeader(frame->record, length);
        // Records whose header cannot be read are skipped without a finding, and so is every
        // record type other than Animate.
        if (!header || header->typeCode != animateCode)
            continue;
        const CommandArguments arguments =
            decodeArguments(frame->record + recordHeaderSize, length - recordHeaderSize);
        checkAnimate(number, header->time, arguments, content, lists, findings);
    }
}
