#pragma once
// The record kinds of the show's description files (targets.bin, textures.bin, shaders.bin,
// scenes.bin and the records nested in them), as the player's loaders read them: each kind's
// keys, the form each value takes, the keys a loader cannot do without, and the child record
// kinds it holds. lf-props build checks descriptions against this table and lf-props --help
// prints it. A unit test holds the keys of the records the player also writes (controllers,
// materials, mapped lights, particle systems, scene parameters) equal to their writeProps.
#include <span>
#include <string>
#include <string_view>

// How a loader reads a value.
enum class ValueForm {
    Text,        // the text itself
    Integer,     // 4-byte signed integer
    Float,       // 4-byte float
    Colour,      // 4-byte ARGB word
    Byte,        // 1-byte value
    Word16,      // 2-byte value
    IntegerList, // a run of 4-byte words
    Record,      // a nested record of the key's child kind
};

// Which keys a key entry stands for.
enum class KeyPattern {
    Exact,   // the key `name` itself
    Indexed, // `name` followed by 0, 1, 2, ... ("%i"); loaders stop at the first missing index
    AnyName, // every key not named otherwise (scene file names, material names)
};

struct KeySpec {
    std::string_view name;
    KeyPattern pattern;
    ValueForm form;
    // Required: without it the loader fails or drops the entry, or reads 0 where the
    // record's own default is not 0.
    bool required = false;
    // For ValueForm::Record: the name of the child kind.
    std::string_view child = {};
};

struct RecordKind {
    // The "Type" value of the kind, or for an entry record that carries no "Type" the name
    // messages use for it.
    std::string_view name;
    bool typed;
    // Where the kind appears.
    std::string_view summary;
    std::span<const KeySpec> keys;
};

// Every kind: the description files first, each followed by the kinds it holds.
std::span<const RecordKind> descriptionKinds();
// The kind of this name (a "Type" value or an entry name), or none.
const RecordKind* findRecordKind(std::string_view name);
// The typed kind whose "Type" is exactly `type`, or none.
const RecordKind* findTypedKind(std::string_view type);
// The entry of `kind` that `key` matches, or none.
const KeySpec* matchKey(const RecordKind& kind, std::string_view key);

// "a Texture record", "a shader entry": the kind as messages name it.
std::string kindPhrase(const RecordKind& kind);
// "filename", "target0, target1, ...", "0, 1, ...", "<any name>".
std::string keyLabel(const KeySpec& key);
// "text", "integer", ..., or the child kind's name.
std::string formLabel(const KeySpec& key);
// The typed kinds' names, comma-separated.
std::string typedKindNames();
// The help text: every kind with its keys and their forms, required keys marked "*".
std::string describeRecordKinds();
