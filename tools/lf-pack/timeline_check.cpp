#include "timeline_check.h"

#include "controller_check.h"
#include "description_check.h"
#include "effects/deform_grid.h"
#include "effects/effect_catalogue.h"
#include "effects/effect_parameters.h"
#include "props_json.h"
#include "script_source.h"
#include "services/demo_clock.h"
#include "timeline/command_record.h"
#include "timeline/script_frames.h"
#include "tool_files.h"
#include "tools/lf-props/description_check.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace {

const std::string scriptFile = "demo_script.bin";
// The type code of Animate records; their first five arguments (effect kind, start offset,
// duration, render target, channel) precede the effect's parameters.
constexpr std::int32_t animateCode = 2;
constexpr std::size_t targetArgument = 3;
constexpr std::size_t channelArgument = 4;
constexpr std::size_t effectParametersStart = 5;
// A DeformTarget grid draws nothing beyond the vertices 16-bit indices reach.
constexpr std::int64_t maxGridVertices = 65536;

std::string rangeText(const IntegerRange& range)
{
    if (range.highest == std::numeric_limits<std::int32_t>::max())
        return "its range, " + std::to_string(range.lowest) + " or more";
    return "its range, " + std::to_string(range.lowest) + "-" + std::to_string(range.highest);
}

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

// "record 3 at 0:12:000 (Animate Blur)", with the source line when the folder's timeline text
// compiles to this very file: "record 3 (timeline.lfs line 14) at ...".
class RecordNames {
public:
    RecordNames(const std::vector<ContentFile>& sources, const std::vector<std::uint8_t>& script)
    {
        for (const ContentFile& file : sources) {
            if (file.path.extension() != ".lfs" || file.archiveName.find('\\') != std::string::npos)
                continue;
            std::vector<std::string> warnings;
            try {
                const std::vector<ScriptCommand> commands =
                    compileScriptSource(readWholeFile(file.path.string()), file.path.string(), warnings);
                const std::string bytes = encodeScript(commands);
                if (!std::equal(bytes.begin(), bytes.end(), script.begin(), script.end(),
                                [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
                    continue;
                source = file.path.filename().string();
                for (const ScriptCommand& command : commands)
                    lines.push_back(command.line);
                return;
            } catch (const ToolError&) {
                // A text that does not compile is not the source of this timeline.
            }
        }
    }

    std::string name(std::size_t number, std::int32_t time, const std::string& kind) const
    {
        std::string text = "record " + std::to_string(number);
        if (number - 1 < lines.size())
            text += " (" + printable(source) + " line " + std::to_string(lines[number - 1]) + ")";
        return text + " at " + formatDemoTime(time) + " (Animate " + kind + ")";
    }

private:
    std::string source;
    std::vector<std::size_t> lines;
};

// What the whole timeline shares while its Animates are checked in record order.
struct TimelineState {
    const ShowContent& content;
    const ShowLists& lists;
    Findings& findings;
    // The record that took each Scroll text file: the first Scroll fetches its bytes.
    std::map<std::string, std::size_t> scrollFiles;
};

// The continuation bytes that follow a UTF-8 lead byte; 0 for a byte that leads nothing.
std::size_t continuationBytes(std::uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return 0;
}

// Bytes of a text above 0x7F that read as UTF-8: the scroller draws Windows-1250, where each
// of those bytes is a letter of its own. The line of the first such character, or none.
std::optional<std::size_t> utf8Line(const std::vector<std::uint8_t>& text)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t byte = text[i];
        if (byte == '\n')
            ++line;
        const std::size_t following = continuationBytes(byte);
        if (following == 0 || i + following >= text.size())
            continue;
        bool continued = true;
        for (std::size_t k = 1; k <= following; ++k)
            continued = continued && (text[i + k] & 0xC0) == 0x80;
        if (continued)
            return line;
    }
    return std::nullopt;
}

void checkScrollFile(const ScrollParameters& scroll, std::size_t number, const std::string& where,
                     TimelineState& state)
{
    const ContentFile* file = state.content.find(scroll.textFile);
    if (!file) {
        state.findings.error(scriptFile, where, state.content.missingFile("file", scroll.textFile));
        return;
    }
    const auto [taken, first] = state.scrollFiles.emplace(file->archiveName, number);
    if (!first) {
        state.findings.error(scriptFile, where,
                             "file " + quotedName(scroll.textFile) + " is already taken by the Scroll of record " +
                                 std::to_string(taken->second) +
                                 ": a text file serves one Scroll only, so this one shows nothing");
        return;
    }
    if (const std::optional<std::size_t> line = utf8Line(*state.content.read(scroll.textFile)))
        state.findings.warning(scriptFile, where,
                               "file " + quotedName(scroll.textFile) + " holds UTF-8 text (line " +
                                   std::to_string(*line) +
                                   "): the scroller reads Windows-1250, so its accented letters come out as "
                                   "other ones; save the text as Windows-1250");
}

// A grid of too few rows, or of more vertices than 16-bit indices reach, draws nothing. The
// aspect is the target's: square slots (kinds 1-4) or the screen's picture, 16:9 when
// letterboxed and otherwise whatever the display mode gives (4:3 to 16:9).
void checkDeformGrid(const DeformTargetParameters& deform, std::int32_t target, const std::string& where,
                     const TimelineState& state)
{
    const std::int32_t columns = deform.columns;
    if (columns < 2)
        return; // below the declared range, reported with it
    const std::int32_t kind = target >= 0 && target < targetSlots ? state.lists.targetKinds[std::size_t(target)] : 0;
    const bool square = kind >= 1 && kind <= 4;
    const float widest = square ? 1.0f : 16.0f / 9.0f;
    const float narrowest = square || state.lists.letterbox ? widest : 4.0f / 3.0f;
    const std::string picture = square ? "square" : state.lists.letterbox ? "16:9" : "4:3 to 16:9";
    const std::int32_t fewest = deformGridRows(columns, widest);
    const std::int64_t most = std::int64_t(deformGridRows(columns, narrowest)) * columns;
    if (fewest < 2)
        state.findings.error(scriptFile, where,
                             std::to_string(columns) + " columns give " + std::to_string(fewest) + " row" +
                                 (fewest == 1 ? "" : "s") + " on render target " + std::to_string(target) + " (" +
                                 picture + "; rows are columns / aspect): the grid needs 2 and draws nothing");
    else if (most > maxGridVertices)
        state.findings.error(scriptFile, where,
                             std::to_string(columns) + " columns give " + std::to_string(most) +
                                 " vertices on render target " + std::to_string(target) + " (" + picture +
                                 "): above 65536 the grid draws nothing");
}

// A camera index the scene lacks is drawn through camera 0.
void checkSceneCamera(const SceneParameters& scene, const std::string& where, TimelineState& state)
{
    const auto cameras = state.lists.sceneCameras.find(scene.scene);
    if (cameras == state.lists.sceneCameras.end() || (scene.camera >= 0 && std::size_t(scene.camera) < cameras->second))
        return;
    state.findings.warning(scriptFile, where,
                           "camera " + std::to_string(scene.camera) + " is not in " + quotedName(scene.scene) +
                               ", which has " + std::to_string(cameras->second) +
                               (cameras->second == 1 ? " camera" : " cameras") + ": camera 0 is used");
}

// The problems of one parameter's value, as its form and declared range tell them.
std::string parameterProblem(const EffectParameter& parameter, const CommandArgument& value,
                             const TimelineState& state)
{
    switch (parameter.form) {
    case ParameterForm::PictureName:
        if (value.text.empty() && parameter.mayBeEmpty)
            return {};
        if (const std::string problem = pictureProblem(value.text, state.lists); !problem.empty())
            return problem;
        if (const std::optional<std::int32_t> slot = targetPictureSlot(value.text))
            return targetProblem(*slot, state.lists);
        return {};
    case ParameterForm::SceneName:
        return sceneProblem(value.text, state.lists);
    case ParameterForm::FileName:
        return state.content.find(value.text) ? std::string() : state.content.missingFile("file", value.text);
    case ParameterForm::RenderTarget:
        return targetProblem(value.intValue, state.lists);
    case ParameterForm::Controller:
        return controllerKeyOrderProblem(value.text);
    default:
        break;
    }
    if (parameter.range && (value.intValue < parameter.range->lowest || value.intValue > parameter.range->highest))
        return std::string(parameter.name) + " " + std::to_string(value.intValue) + " is outside " +
               rangeText(*parameter.range) + " (lf-script effects tells what the values do)";
    return {};
}

// A description given inline (a controller) is checked as lf-props checks its kind.
void checkInlineDescription(const std::string& text, const std::string& where, Findings& findings)
{
    for (const DescriptionFinding& finding : checkDescription(jsonFromPropertyText(text)).errors)
        findings.error(scriptFile, where, "inline description " + finding.path + ": " + finding.message);
}

void checkAnimate(std::size_t number, std::int32_t time, const CommandArguments& arguments,
                  const RecordNames& names, TimelineState& state)
{
    const std::string& kindName = argumentAt(arguments, 0).text;
    const std::string where = names.name(number, time, kindName);
    // An Animate on a channel outside 0-7 creates no effect: it draws nowhere and takes no file.
    const std::int32_t channel = argumentAt(arguments, channelArgument).intValue;
    const bool inert = channel < 0 || channel > 7;
    const EffectKindInfo* kind = findEffectKind(kindName);
    if (!kind) {
        std::vector<std::string> names;
        for (const EffectKindInfo& info : effectCatalogue())
            names.emplace_back(info.name);
        const std::string problem =
            "effect kind " + quotedName(kindName) + " is not one the player knows" + didYouMean(kindName, names);
        // The player stops with "Unsupported effect" unless the Animate is inert.
        if (inert)
            state.findings.error(scriptFile, where, problem);
        else
            state.findings.fatal(scriptFile, where, problem);
        return;
    }
    const std::int32_t target = argumentAt(arguments, targetArgument).intValue;
    if (const std::string problem = targetProblem(target, state.lists); !problem.empty() && !inert)
        state.findings.error(scriptFile, where + ", the effect's target", problem + ": the effect draws nothing");

    const CommandArguments parameters(arguments.begin() + std::ptrdiff_t(std::min(arguments.size(), effectParametersStart)),
                                      arguments.end());
    for (std::size_t i = 0; i < kind->parameters.size(); ++i) {
        const EffectParameter& parameter = kind->parameters[i];
        const std::string place = where + ", parameter " + std::to_string(i + 1) + " " + quotedName(parameter.name);
        const CommandArgument& value = argumentAt(parameters, i);
        if (parameter.form == ParameterForm::FileName && kind->name == ScrollParameters::kindName && !inert)
            continue; // checked with the Scroll below
        const std::string problem = parameterProblem(parameter, value, state);
        if (problem.empty()) {
            if (parameter.form == ParameterForm::Description)
                checkControllers(value.text, scriptFile, place, state.findings);
            if (parameter.form == ParameterForm::Controller || parameter.form == ParameterForm::Description)
                checkInlineDescription(value.text, place, state.findings);
        } else if (parameter.form == ParameterForm::SceneName && !inert) {
            // The player stops with "Scene ... not found".
            state.findings.fatal(scriptFile, place, problem);
        } else {
            state.findings.error(scriptFile, place, problem);
        }
    }

    // What some kinds do with their parameters together, read as the effects read them.
    const auto placeOf = [&](std::string_view name) {
        for (std::size_t i = 0; i < kind->parameters.size(); ++i)
            if (kind->parameters[i].name == name)
                return where + ", parameter " + std::to_string(i + 1) + " " + quotedName(name);
        return where;
    };
    if (inert)
        return;
    if (kind->name == ScrollParameters::kindName)
        checkScrollFile(readParameters<ScrollParameters>(parameters), number, placeOf("text file"), state);
    else if (kind->name == SceneParameters::kindName)
        checkSceneCamera(readParameters<SceneParameters>(parameters), placeOf("camera"), state);
    else if (kind->name == DeformTargetParameters::kindName)
        checkDeformGrid(readParameters<DeformTargetParameters>(parameters), target, placeOf("columns"), state);
}

} // namespace

void checkTimeline(const ShowContent& content, const ShowLists& lists, const std::vector<ContentFile>& sources,
                   Findings& findings)
{
    const auto bytes = content.read(scriptFile);
    if (!bytes) {
        findings.warning(scriptFile, "", "not in the folder: the show ends as soon as it starts");
        return;
    }
    const RecordNames names(sources, *bytes);
    TimelineState state{content, lists, findings, {}};
    ScriptFrameReader frames(bytes->data(), bytes->size());
    std::size_t number = 0;
    while (const auto frame = frames.next()) {
        ++number;
        const std::size_t length = static_cast<std::size_t>(frame->length);
        const auto header = readRecordHeader(frame->record, length);
        if (!header || header->typeCode != animateCode)
            continue;
        const CommandArguments arguments =
            decodeArguments(frame->record + recordHeaderSize, length - recordHeaderSize);
        checkAnimate(number, header->time, arguments, names, state);
    }
}
