// The table of record kinds stays in step with the player: what the player's own writeProps
// emits passes the check, and every key the table names for such a record is one it writes.
#include "anim/controller_1d.h"
#include "data/property_set.h"
#include "description_check.h"
#include "description_kinds.h"
#include "props_json.h"
#include "scene/model/mapped_light.h"
#include "scene/model/material.h"
#include "scene/model/particle_system.h"
#include "scene/model/scene_params.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One record as the player wrote it, named by the table kind it is checked against; readOnly lets
// the key-coverage test pass one key that the table lists but the text lacks.
struct Written {
    std::string_view kind;
    std::string text;
    // A key the loader reads but writeProps never writes.
    std::string_view readOnly = {};
};

// Records come from default-built player objects and from a Controller1D read from a two-key
// "$controller" description. The controller is checked as a whole, and its child "1" (the key at
// 500 with a hermite curve) is checked as a record of its own kind.
std::vector<Written> writtenRecords()
{
    Controller1D curve;
    curve.readProps(propertyValueFromJson(
        parseJsonText(R"({"$controller": [[0, 1.0], [500, 2.0, "hermite", 0.5, 0.25]]})"), "$"));
    return {
        {"Material", Material(3).writeProps()},
        {"MappedLight", MappedLight().writeProps(), "shadow_type"},
        {"ParticleSys", ParticleSys().writeProps()},
        {"Scene", SceneParams().writeProps()},
        {"Controller1D", curve.writeProps()},
        {"controller key", PropertySet(curve.writeProps()).child(1)},
    };
}

TEST(DescriptionKinds, WhatThePlayerWritesPassesTheCheck)
{
    for (const Written& record : writtenRecords()) {
        const RecordKind* kind = findRecordKind(record.kind);
        // Every kind used here must be in the table; only kinds marked typed are run through
        // checkDescription.
        ASSERT_NE(kind, nullptr) << record.kind;
        if (!kind->typed) {
            continue;
        }
        // The written text is turned back into JSON, so the check runs just as it would on a
        // description. Any warning fails the test, and each error is reported with its path.
        const DescriptionCheck check = checkDescription(jsonFromPropertyText(record.text));
        EXPECT_TRUE(check.warnings.empty()) << record.kind;
        for (const DescriptionFinding& error : check.errors) {
            ADD_FAILURE() << record.kind << ": " << error.path << ": " << error.message;
        }
    }
}

TEST(DescriptionKinds, EveryKeyOfAWrittenKindIsOneThePlayerWrites)
{
    for (const Written& record : writtenRecords()) {
        std::vector<std::string> keys;
        PropertySet(record.text).keys(keys);
        const std::set<std::string> written(keys.begin(), keys.end());
        for (const KeySpec& spec : findRecordKind(record.kind)->keys) {
            // An indexed key stands for a numbered family, so only its first member is looked for:
            // a name x is looked for as "x0".
            const std::string name = spec.pattern == KeyPattern::Indexed ? std::string(spec.name) + "0" : std::string(spec.name);
            // MappedLight's "shadow_type" is the one key excused this way, because its writeProps
            // leaves it out.
            EXPECT_TRUE(written.contains(name) || spec.name == record.readOnly) << record.kind << ": " << name;
        }
    }
}

TEST(DescriptionKinds, EveryChildKindIsInTheTableOnce)
{
    std::set<std::string_view> names;
    for (const RecordKind& kind : descriptionKinds()) {
        // insert returns false as its second value on a repeated name, so a kind listed twice
        // fails here.
        EXPECT_TRUE(names.insert(kind.name).second) << kind.name;
        for (const KeySpec& key : kind.keys) {
            // A key of Record form must name a child kind found in the table, and a key of any
            // other form must name none that is found.
            EXPECT_EQ(key.form == ValueForm::Record, findRecordKind(key.child) != nullptr) << kind.name << "." << key.name;
        }
    }
}

} // namespace
