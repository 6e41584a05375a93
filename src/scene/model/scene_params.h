#pragma once
// The "Scene" record of a scene pack: fog, background and ambient colour of one scene.
#include "data/property_record.h"
#include "platform/d3d8/d3d8.h"

#include <cstdint>
#include <string>
#include <string_view>

struct SceneParams : public PropertyRecord {
    std::string writeProps() const override;
    // Never reads "filename".
    void readProps(std::string_view text) override;

    std::string filename;                 // the scene's name (written only)
    std::int32_t fog_percentage = 100;    // fog start in percent of the range; above 99 no fog
    D3DCOLOR bg_color = 0;
    D3DCOLOR fog_color = 0x00FFFFFF;
    D3DCOLOR ambient_color = 0x00404040;
};
