/*
 * Builds a small manifest with Add, passes its JSON through the data asset loader and queries the
 * copy, so writing, reading and the rebuilt name index are checked together.
 */
#include "engine/bundle/AssetBundleManifest.h"

#include <gtest/gtest.h>

#include "engine/core/AssetDatabase.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

TEST(AssetBundleManifest, RoundTripsThroughItsDataAssetAndWalksDependencies) {
    Testing::EngineHarness h;
    AssetBundleManifest m;
    const Hash128 ha = Hash128::Compute("a"), hd = Hash128::Compute("d");
    ASSERT_TRUE(m.Add("a", ha, {"b", "c"}));
    ASSERT_TRUE(m.Add("b", Hash128::Compute("b"), {"d"}));
    // No entry is added for "gone": it stays among the direct dependencies of "c" but is left out
    // of the full walk.
    ASSERT_TRUE(m.Add("c", Hash128::Compute("c"), {"d", "gone"}));
    ASSERT_TRUE(m.Add("d", hd, {}));
    ASSERT_TRUE(m.Add("loop1", {}, {"loop2"}));
    ASSERT_TRUE(m.Add("loop2", {}, {"loop1"}));
    EXPECT_FALSE(m.Add("a", {}, {}));

    auto read = AssetDatabase::MakeDataAsset(nlohmann::json::parse(m.ToJson()), "test");
    auto* copy = dynamic_cast<AssetBundleManifest*>(read.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetAllAssetBundles(), (std::vector<std::string>{"a", "b", "c", "d", "loop1", "loop2"}));
    EXPECT_EQ(copy->GetAssetBundleHash("a"), ha);
    EXPECT_EQ(copy->GetAssetBundleHash("d"), hd);
    EXPECT_TRUE(copy->GetAssetBundleHash("none").IsZero());
    EXPECT_EQ(copy->GetDirectDependencies("c"), (std::vector<std::string>{"d", "gone"}));
    // "d" comes first because "b" needs it, and "c" reaching it again adds no repeat.
    EXPECT_EQ(copy->GetAllDependencies("a"), (std::vector<std::string>{"d", "b", "c"}));
    EXPECT_TRUE(copy->GetAllDependencies("d").empty());
    // The walk meets loop1 again through loop2 and ends there.
    EXPECT_EQ(copy->GetAllDependencies("loop1"), std::vector<std::string>{"loop2"});
}
