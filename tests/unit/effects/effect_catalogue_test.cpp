// The catalogue the tools read names exactly the kinds the player registers.
#include "effects/effect_catalogue.h"
#include "timeline/effect_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EffectCatalogue, NamesTheKindsTheRegistryHolds)
{
    std::vector<std::string> catalogued;
    for (const EffectKindInfo& kind : effectCatalogue()) {
        catalogued.emplace_back(kind.name);
    }
    EXPECT_EQ(catalogued, EffectRegistry::instance().typeNames());
}

TEST(EffectCatalogue, FindsKindsByTheirExactName)
{
    ASSERT_NE(findEffectKind("CrossFade"), nullptr);
    EXPECT_EQ(findEffectKind("CrossFade")->parameters.size(), 3u);
    EXPECT_EQ(findEffectKind("crossfade"), nullptr);
    EXPECT_EQ(findEffectKind(""), nullptr);
}

} // namespace
