/*
 * Checks a parsed description against the record kinds table. top() dispatches on the root "Type";
 * checkRecord matches each key to a KeySpec through matchKey, checkMember tests the value's form
 * and descends through checkChild into child records, and checkRequired and checkIndices run after
 * the keys. A root of unknown kind gets one warning, and search() then looks inside it for records
 * of known kinds. All findings gather in the Checker's result, which checkDescription returns.
 */
#include "description_check.h"

#include "description_kinds.h"
#include "name_suggestion.h"
#include "props_json.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

using nlohmann::json;

namespace {

// The names a misspelt key may have meant: the exact keys, and each indexed key with the
// index the misspelt one carries.
std::vector<std::string> keyCandidates(const RecordKind& kind, std::string_view key)
{
    // Counts the key's trailing digits; for an all-digit key find_last_not_of gives npos, and npos
    // + 1 wraps to 0, so every character counts.
    const std::size_t digits = key.size() - (key.find_last_not_of("0123456789") + 1);
    // E.g. "taget3" keeps "3" and suggests "target3"; a key without digits suggests index "0".
    const std::string index = digits > 0 ? std::string(key.substr(key.size() - digits)) : "0";
    std::vector<std::string> names;
    for (const KeySpec& spec : kind.keys) {
        if (spec.pattern == KeyPattern::Exact) {
            names.emplace_back(spec.name);
        } else if (spec.pattern == KeyPattern::Indexed) {
            names.push_back(std::string(spec.name) + index);
        }
    }
    return names;
}

std::string keyList(const RecordKind& kind)
{
    std::string list;
    for (const KeySpec& spec : kind.keys) {
        list += (list.empty() ? "" : ", ") + keyLabel(spec);
    }
    return list;
}

bool accepts(ValueForm form, JsonValueForm value)
{
    // A $hex of exactly 4 bytes stands for an integer, a float or a colour.
    const bool fourBytes = value.kind == JsonValueKind::HexBytes && value.byteCount == 4;
    switch (form) {
    case ValueForm::Text:
        return value.kind == JsonValueKind::Text;
    case ValueForm::Integer:
        return value.kind == JsonValueKind::Integer || fourBytes;
    case ValueForm::Float:
        return value.kind == JsonValueKind::Float || fourBytes;
    case ValueForm::Colour:
        // A plain integer is also taken as a colour.
        return value.kind == JsonValueKind::Colour || value.kind == JsonValueKind::Integer || fourBytes;
    case ValueForm::Byte:
        return value.kind == JsonValueKind::Byte || (value.kind == JsonValueKind::HexBytes && value.byteCount == 1);
    case ValueForm::Word16:
        return value.kind == JsonValueKind::HexBytes && value.byteCount == 2;
    case ValueForm::IntegerList:
        // A byte count of 0 also passes the multiple-of-4 test.
        return value.kind == JsonValueKind::HexBytes && value.byteCount % 4 == 0;
    case ValueForm::Record:
        // A $controller value fits any record slot here; checkChild then refuses it unless the
        // child kind is Controller1D.
        return value.kind == JsonValueKind::Record || value.kind == JsonValueKind::Controller;
    }
    return false;
}

std::string expectedPhrase(const KeySpec& spec)
{
    switch (spec.form) {
    case ValueForm::Text:
        return "text";
    case ValueForm::Integer:
        return "an integer (1 or {\"$int\": 1})";
    case ValueForm::Float:
        return "a float (1.0 or {\"$float\": 1})";
    case ValueForm::Colour:
        return "a colour ({\"$colour\": \"#FF8000\"})";
    case ValueForm::Byte:
        return "a 1-byte value ({\"$byte\": 1})";
    case ValueForm::Word16:
        return "a 2-byte value ({\"$hex\": \"0300\"})";
    case ValueForm::IntegerList:
        return "4-byte words ({\"$hex\": \"...\"} of a multiple of 4 bytes)";
    case ValueForm::Record:
        break;
    }
    const RecordKind* child = findRecordKind(spec.child);
    // Falls back to the bare child name when the table has no kind of that name.
    return child ? kindPhrase(*child) : std::string(spec.child);
}

std::string foundPhrase(JsonValueForm value)
{
    switch (value.kind) {
    case JsonValueKind::Text:
        return "text";
    case JsonValueKind::Integer:
        return "an integer";
    case JsonValueKind::Float:
        return "a float";
    case JsonValueKind::Byte:
        return "a 1-byte value";
    case JsonValueKind::Colour:
        return "a colour";
    case JsonValueKind::HexBytes:
        return std::to_string(value.byteCount) + " bytes of $hex";
    case JsonValueKind::Controller:
        return "a Controller1D record";
    case JsonValueKind::Record:
        return "a record";
    case JsonValueKind::Other:
        break;
    }
    return "a value of no known form";
}

// The "Type" of a JSON record, when it has a text one.
std::optional<std::string> typeOf(const json& record)
{
    const auto type = record.find("Type");
    // A "Type" that is not text counts as no type.
    if (type == record.end() || !type->is_string()) {
        return std::nullopt;
    }
    return type->get<std::string>();
}

// Collects the findings of one description; top() is its only entry point.
class Checker {
public:
    void top(const json& record);
    DescriptionCheck result;

private:
    void checkRecord(const RecordKind& kind, const json& record, const std::string& path);
    void checkMember(const RecordKind& kind, const KeySpec& spec, const std::string& key, const json& value,
                     const std::string& path);
    void checkChild(const RecordKind& parent, const std::string& key, const RecordKind& child, const json& value,
                    const std::string& path);
    void checkRequired(const RecordKind& kind, const json& record, const std::string& path);
    void checkIndices(const RecordKind& kind, const json& record, const std::string& path);
    void search(const json& record, const std::string& path);
    void error(const std::string& path, const std::string& message)
    {
        result.errors.push_back({path, message});
    }
};

void Checker::top(const json& record)
{
    // A non-object root is neither checked nor reported.
    if (!record.is_object()) {
        return;
    }
    const std::optional<std::string> type = typeOf(record);
    // A known name of an untyped kind, such as "shader entry", is not accepted here and falls to
    // the warning below.
    if (const RecordKind* kind = type ? findTypedKind(*type) : nullptr) {
        checkRecord(*kind, record, "$");
        return;
    }
    std::string message = type ? "unknown \"Type\" \"" + *type + "\"" : "no \"Type\"";
    std::vector<std::string> names;
    for (const RecordKind& kind : descriptionKinds()) {
        if (kind.typed) {
            names.emplace_back(kind.name);
        }
    }
    // Suggestions come only from typed kinds, the ones a "Type" can name.
    if (const std::optional<std::string> meant = type ? closestName(*type, names) : std::nullopt) {
        message += "; did you mean \"" + *meant + "\"?";
    } else {
        message += ".";
    }
    result.warnings.push_back({"$", message + " The record is not checked. Known kinds: " + typedKindNames()});
    search(record, "$");
}

// Records of an unknown kind may still hold records of known kinds.
void Checker::search(const json& record, const std::string& path)
{
    for (const auto& [key, value] : record.items()) {
        // Only values classed as records are searched; a $controller value is skipped.
        if (jsonValueForm(value).kind != JsonValueKind::Record) {
            continue;
        }
        const std::string valuePath = jsonPathMember(path, key);
        const std::optional<std::string> type = typeOf(value);
        if (const RecordKind* kind = type ? findTypedKind(*type) : nullptr) {
            checkRecord(*kind, value, valuePath);
        } else {
            // Records of unknown kind are searched recursively, so a known record is found at any
            // depth.
            search(value, valuePath);
        }
    }
}

void Checker::checkRecord(const RecordKind& kind, const json& record, const std::string& path)
{
    for (const auto& [key, value] : record.items()) {
        // In an untyped kind "Type" goes through matchKey like any other key.
        if (kind.typed && key == "Type") {
            continue;
        }
        if (const KeySpec* spec = matchKey(kind, key)) {
            checkMember(kind, *spec, key, value, jsonPathMember(path, key));
            continue;
        }
        std::string message = "unknown key \"" + key + "\" in " + kindPhrase(kind);
        if (const std::optional<std::string> meant = nearestName(key, keyCandidates(kind, key))) {
            message += "; did you mean \"" + *meant + "\"?";
        } else {
            message += ".";
        }
        // Unlike an unknown root "Type", which only warns, every unknown key is an error.
        error(path, message + " Keys: " + keyList(kind));
    }
    // These run after the key loop, so a record's findings come in order: keys, then required
    // keys, then indices.
    checkRequired(kind, record, path);
    checkIndices(kind, record, path);
}

void Checker::checkMember(const RecordKind& kind, const KeySpec& spec, const std::string& key, const json& value,
                          const std::string& path)
{
    const JsonValueForm form = jsonValueForm(value);
    // A value of the wrong form is reported once and its contents are not checked.
    if (!accepts(spec.form, form)) {
        error(path, "\"" + key + "\" of " + kindPhrase(kind) + " is " + expectedPhrase(spec) + ", not "
                        + foundPhrase(form));
        return;
    }
    if (spec.form == ValueForm::Record) {
        // A child kind missing from the table is accepted without further checks.
        if (const RecordKind* child = findRecordKind(spec.child)) {
            checkChild(kind, key, *child, value, path);
        }
    }
}

void Checker::checkChild(const RecordKind& parent, const std::string& key, const RecordKind& child,
                         const json& value, const std::string& path)
{
    const bool controller = jsonValueForm(value).kind == JsonValueKind::Controller;
    const std::optional<std::string> type = controller ? std::optional<std::string>("Controller1D") : typeOf(value);
    // A typed child needs "Type" equal to its name; an untyped one must carry no "Type" and must
    // not be a $controller. E.g. a Material under "ps_ctrl1" is refused as "a Material record".
    const bool kindMatches = child.typed ? type == child.name : !value.contains("Type") && !controller;
    if (!kindMatches) {
        const std::string found = type                      ? "a " + *type + " record"
                                  : value.contains("Type") ? "a record whose \"Type\" is not text"
                                                           : "a record without \"Type\"";
        const std::string note = child.typed ? "" : " (" + kindPhrase(child) + " carries no \"Type\")";
        error(path, "\"" + key + "\" of " + kindPhrase(parent) + " holds " + kindPhrase(child) + ", not " + found + note);
        return;
    }
    // The "$controller" form writes every key itself.
    if (!controller) {
        checkRecord(child, value, path);
    }
}

void Checker::checkRequired(const RecordKind& kind, const json& record, const std::string& path)
{
    for (const KeySpec& spec : kind.keys) {
        // Only exact keys can be reported missing; indexed and any-name keys never are.
        if (spec.required && spec.pattern == KeyPattern::Exact && !record.contains(spec.name)) {
            error(path, "missing key \"" + std::string(spec.name) + "\" in " + kindPhrase(kind));
        }
    }
}

// Loaders read an indexed list from 0 up and stop at the first missing index.
void Checker::checkIndices(const RecordKind& kind, const json& record, const std::string& path)
{
    for (const KeySpec& spec : kind.keys) {
        if (spec.pattern != KeyPattern::Indexed) {
            continue;
        }
        const std::string name(spec.name);
        int end = 0;
        // Finds the first missing index: with "target0", "target1" and "target3", end is 2.
        while (record.contains(name + std::to_string(end))) {
            ++end;
        }
        for (const auto& [key, value] : record.items()) {
            // Comparing against &spec proves the key is this spec's name plus an index that fits
            // an int, so stoll sees digits only; "target3" with end 2 is reported.
            if (matchKey(kind, key) == &spec && std::stoll(key.substr(name.size())) > end) {
                error(path, "\"" + key + "\" of " + kindPhrase(kind) + " is never read: the list stops at the missing \""
                                + name + std::to_string(end) + "\"");
            }
        }
    }
}

} // namespace

DescriptionCheck checkDescription(const json& description)
{
    // A fresh Checker per call, so findings never carry over between descriptions.
    Checker checker;
    checker.top(description);
    return checker.result;
}
