#include "json_layout.h"

using nlohmann::ordered_json;

namespace {

constexpr std::size_t width = 100;

std::string scalarText(const ordered_json& value)
{
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Holds no object below its own level (an object's members may be arrays of scalars).
bool isFlat(const ordered_json& value)
{
    for (const ordered_json& element : value) {
        if (element.is_object() || (element.is_array() && !isFlat(element))) {
            return false;
        }
    }
    return true;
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
    if (!value.is_structured() || value.empty() || (isFlat(value) && lead + oneLine(value).size() <= width)) {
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
