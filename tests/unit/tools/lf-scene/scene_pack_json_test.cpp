// The pack-level settings of a scene live in scenes.bin, which authors write as JSON for
// lf-props: a "SceneList" keyed by scene file names, each a "ScenePack" whose records the
// player's own readers take up.
#include "data/property_set.h"
#include "props_json.h"
#include "scene/model/material.h"
#include "scene/model/scene_params.h"

#include <gtest/gtest.h>

namespace {

// One pack for "hall.scn": "$colour" strings and a "$controller" list of [time, value] pairs stand
// for the values that the player's records hold.
const char* const scenes = R"({
  "Type": "SceneList",
  "hall.scn": {
    "Type": "ScenePack",
    "Params": {"Type": "Scene", "fog_percentage": 40, "bg_color": {"$colour": "#00102030"},
               "fog_color": {"$colour": "#00102030"}, "ambient_color": {"$colour": "#00303030"}},
    "Materials": {
      "skin": {"Type": "Material", "orig_name": "skin", "texture1": "skin.png", "vertex_shader": "lit.vso",
               "diffuse": {"$colour": "#FFC08060"}, "ambient": {"$colour": "#FF402010"}, "power": 12.5,
               "surface_type": 2, "vs_ctrl1": {"$controller": [[0, 0.0], [4000, 1.0]]}}
    }
  }
})";

TEST(ScenePackJson, ParamsAndMaterialOverridesReachTheirRecords)
{
    // The JSON becomes property text before a PropertySet wraps it; a nested object comes back
    // from get as text, so each level is wrapped again before its records read it.
    const PropertySet list(propertyTextFromJson(parseJsonText(scenes)));
    ASSERT_EQ(list.get("Type"), "SceneList");
    const PropertySet pack(list.get("hall.scn"));
    ASSERT_EQ(pack.get("Type"), "ScenePack");
    SceneParams params;
    params.readProps(pack.get("Params"));
    EXPECT_EQ(params.fog_percentage, 40);
    EXPECT_EQ(params.bg_color, 0x00102030u);
    EXPECT_EQ(params.fog_color, 0x00102030u);
    EXPECT_EQ(params.ambient_color, 0x00303030u);

    Material material;
    material.readProps(PropertySet(pack.get("Materials")).get("skin"));
    EXPECT_EQ(material.orig_name, "skin");
    EXPECT_EQ(material.texture1, "skin.png");
    EXPECT_EQ(material.vertex_shader, "lit.vso");
    EXPECT_EQ(material.diffuse, 0xFFC08060u);
    EXPECT_EQ(material.ambient, 0xFF402010u);
    // 12.5 is exact in a float, so exact equality holds here.
    EXPECT_EQ(material.power, 12.5f);
    EXPECT_EQ(material.surface_type, 2);
    // The controller runs from 0 at time 0 to 1 at 4000; at 2000, halfway, the test expects 0.5,
    // with FLOAT_EQ allowing for rounding.
    EXPECT_FLOAT_EQ(material.vs_ctrl1.evaluate(2000), 0.5f);
}

} // namespace
