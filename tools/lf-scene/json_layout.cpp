/*
 * Lays JSON out for reading, by recursion. layout first tries the whole value on one line from
 * oneLine, and keeps that line when the value nests objects at most two deep and fits the
 * 100-column width, counted from the column the caller passes as lead. Otherwise objects, and
 * arrays that hold structures, get one element per line at two more spaces of indent, while arrays
 * of scalars fill each line up to the width.
 */
#include "json_layout.h"

#include <algorithm>

using nlohmann::ordered_json;

namespace {

constexpr std::size_t width = 100;

std::string scalarText(const ordered_json& value)
{
    // A compact dump; error_handler_t::replace writes invalid UTF-8 as replacement characters
    // instead of throwing.
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// How deeply objects nest in the value: 0 for scalars and arrays of them.
int objectDepth(const ordered_json& value)
{
    int deepest = 0;
    if (value.is_structured()) {
        for (const ordered_json& element : value) {
            deepest = std::max(deepest, objectDepth(element));
        }
    }
    // {"a": {"b": 1}} gives 2, while [{"a": 1}] gives 1, since arrays add no level.
    return deepest + (value.is_object() ? 1 : 0);
}

std::string oneLine(const ordered_json& value)
{
    if (!value.is_structured()) {
        return scalarText(value);
    }
    const bool object = value.is_object();
    std::string out = object ? "{" : "[";
    for (auto it = value.begin(); it != value.end(); ++it) {
        out += it == value.begin() ? "" : ", ";
        if (object) {
            out += scalarText(it.key()) + ": ";
        }
        out += oneLine(*it);
    }
    return out + (object ? "}" : "]");
}

bool allScalars(const ordered_json& value)
{
    for (const ordered_json& element : value) {
        if (element.is_structured()) {
            return false;
        }
    }
    return true;
}

void layout(std::string& out, const ordered_json& value, std::size_t indent, std::size_t lead)
{
    if (!value.is_structured() || value.empty()
        || (objectDepth(value) <= 2 && lead + oneLine(value).size() <= width)) {
        out += oneLine(value);
        return;
    }
    const std::string inner(indent + 2, ' ');
    const bool object = value.is_object();
    out += object ? "{\n" : "[\n";
    if (!object && allScalars(value)) {
        std::string line = inner;
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string text = scalarText(*it) + (std::next(it) == value.end() ? "" : ",");
            // A line breaks only once it already holds an element, so a single element wider than
            // the width still gets a line of its own.
            if (line.size() > inner.size() && line.size() + 1 + text.size() > width) {
                out += line + "\n";
                line = inner;
            }
            line += (line.size() > inner.size() ? " " : "") + text;
        }
        out += line + "\n";
    } else {
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += inner;
            const std::string key = object ? scalarText(it.key()) + ": " : "";
            out += key;
            // The child's lead includes the key, which sets its one-line test against the column
            // it really starts at.
            layout(out, *it, indent + 2, inner.size() + key.size());
            out += std::next(it) == value.end() ? "\n" : ",\n";
        }
    }
    out += std::string(indent, ' ') + (object ? "}" : "]");
}

} // namespace

std::string layoutJson(const ordered_json& value)
{
    std::string out;
    layout(out, value, 0, 0);
    return out + "\n";
}
