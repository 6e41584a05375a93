#include "controller_check.h"

#include "anim/controller_1d.h"
#include "data/property_set.h"
#include "props_json.h"

#include <vector>

std::string controllerKeyOrderProblem(std::string_view controllerText)
{
    Controller1D controller;
    controller.readProps(controllerText);
    const std::vector<std::int32_t>& times = controller.times();
    for (std::size_t i = 1; i < times.size(); ++i) {
        // Equal times are allowed: the later key takes over at that time.
        if (times[i] < times[i - 1])
            return "controller keys out of time order: key " + std::to_string(i) + " at " + std::to_string(times[i]) +
                   " ms follows key " + std::to_string(i - 1) + " at " + std::to_string(times[i - 1]) + " ms";
    }
    return {};
}

namespace {

// Descriptions nest a few records deep (scene list, pack, materials, material, controller); a
// file nested deeper than this is no description, and walking it would only exhaust the stack.
constexpr int maxNesting = 32;

void checkNested(std::string_view text, const std::string& file, const std::string& path, int depth,
                 Findings& findings)
{
    const PropertySet record(text);
    if (record.get("Type") == "Controller1D") {
        const std::string problem = controllerKeyOrderProblem(text);
        if (!problem.empty())
            findings.error(file, path, problem);
        return;
    }
    std::vector<std::string> keys;
    record.keys(keys);
    for (const std::string& key : keys) {
        const std::string& value = record.get(key);
        if (depth < maxNesting && isRecordText(value))
            checkNested(value, file, jsonPathMember(path, key), depth + 1, findings);
    }
}

} // namespace

void checkControllers(std::string_view text, const std::string& file, const std::string& path, Findings& findings)
{
    checkNested(text, file, path, 0, findings);
}
