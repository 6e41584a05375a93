// The "Scene" record of a scene pack.
#include "scene/model/scene_params.h"

#include "data/property_set.h"
#include "scene/model/record_fields.h"

namespace {

constexpr std::string_view recordType = "Scene";

}  // namespace

std::string SceneParams::writeProps() const
{
    PropertySet record;
    record.set("Type", recordType);
    record.set("filename", filename);
    writeInt32Field(record, "fog_percentage", fog_percentage);
    writeInt32Field(record, "bg_color", static_cast<std::int32_t>(bg_color));
    writeInt32Field(record, "fog_color", static_cast<std::int32_t>(fog_color));
    writeInt32Field(record, "ambient_color", static_cast<std::int32_t>(ambient_color));
    return record.write();
}

void SceneParams::readProps(std::string_view text)
{
    const PropertySet record(text);
    if (record.get("Type") != recordType)
        return;
    // A missing value reads as 0, not as the default: a pack without "fog_percentage" fogs
    // from distance 1.
    fog_percentage = readInt32Field(record, "fog_percentage");
    bg_color = static_cast<D3DCOLOR>(readInt32Field(record, "bg_color"));
    fog_color = static_cast<D3DCOLOR>(readInt32Field(record, "fog_color"));
    ambient_color = static_cast<D3DCOLOR>(readInt32Field(record, "ambient_color"));
}
