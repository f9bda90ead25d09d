/*
 * Checks how BasicConfig loads, caches and reloads its asset, and how the debug override takes
 * precedence over it. The first test reads the shipped asset; the others write a small one of
 * their own or leave it out. Harnesses are built inside the tests, one per case where a failed
 * load would otherwise carry over.
 */
#include "lib/foundation/config/BasicConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/AssetDatabase.h"
#include "tests/support/EngineHarness.h"

namespace Zelk {
namespace {

// Collects the error lines logged while it lives. The listener captures this, so an instance must
// stay where it was built, and the destructor has to unregister it.
struct ErrorLines {
    ErrorLines() {
        id = Engine::Log::AddListener([this](Engine::LogLevel level, std::string_view line) {
            if (level == Engine::LogLevel::Error) lines.emplace_back(line);
        });
    }
    ~ErrorLines() { Engine::Log::RemoveListener(id); }
    int id;
    std::vector<std::string> lines;
};

TEST(BasicConfigTest, ShippedAssetIsReleaseWithBuildNumberAndLongKey) {
    Engine::Testing::EngineHarness h(Engine::Testing::EngineHarness::ShippedAssets());
    BasicConfig* c = BasicConfig::Instance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(BasicConfig::Instance(), c) << "cached";
    EXPECT_FALSE(c->IsDebugMode());
    EXPECT_FALSE(c->IsProduction());
    EXPECT_FALSE(c->IsSandBox());
    EXPECT_FALSE(c->BuildNumber().empty());
    EXPECT_GE(c->EncryptHashKey().size(), 16u);
    // The bounds admit 33 to 126: space and DEL fail, and so does a byte above 127, whether char
    // is signed or not.
    for (char ch : c->EncryptHashKey()) EXPECT_TRUE(ch > 32 && ch < 127) << "printable ASCII only";
    EXPECT_FALSE(c->AndroidGpuList().empty());
}

TEST(BasicConfigTest, DefaultsWhenFieldsAreAbsent) {
    Engine::Testing::EngineHarness h;
    // An empty fields object is still a valid asset: absent fields leave the members at their
    // initial values.
    h.WriteAsset("resources/Zelk.Basic.Config.json", R"({"type":"Zelk.BasicConfig","fields":{}})");
    BasicConfig* c = BasicConfig::Instance();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->IsDebugMode());
    EXPECT_FALSE(c->IsProduction());
    EXPECT_TRUE(c->BuildNumber().empty());
    EXPECT_TRUE(c->BuildVersion().empty());
    EXPECT_TRUE(c->EncryptHashKey().empty());
    EXPECT_TRUE(c->IOSGpuList().empty());
    EXPECT_TRUE(c->AndroidGpuList().empty());
}

TEST(BasicConfigTest, MissingOrBrokenAssetIsLoggedOnceByNameAndReadsAsReleaseMode) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
    } cases[] = {
        {"missing", nullptr},
        {"not json", "{\"type\":\"Zelk.BasicConfig\",\"fields\":{"},
        {"other type", R"({"type":"Engine.ScriptableObject","fields":{}})"},
    };
    for (const Case& c : cases) {
        // A failed load is remembered until the engine starts again, so with a shared harness the
        // second case would log nothing.
        Engine::Testing::EngineHarness h;
        if (c.text) h.WriteAsset("resources/Zelk.Basic.Config.json", c.text);
        // Declared after the harness, so the listener is removed before the harness is torn down.
        ErrorLines errors;
        EXPECT_EQ(BasicConfig::Instance(), nullptr) << c.name;
        EXPECT_FALSE(BasicConfig::DebugModeEnabled()) << c.name;
        EXPECT_EQ(BasicConfig::Instance(), nullptr) << c.name;
        int naming = 0;
        for (auto& line : errors.lines)
            if (line.find("Zelk.Basic.Config") != std::string::npos) ++naming;
        EXPECT_GE(naming, 1) << c.name;
        // Two leaves room for one line besides Instance's own; if each of the three reads above
        // logged, there would be at least three.
        EXPECT_LE(errors.lines.size(), 2u) << c.name << ": repeated reads must not repeat the error";
    }
}

TEST(BasicConfigTest, ReloadsAfterTheAssetIsUnloaded) {
    Engine::Testing::EngineHarness h;
    h.WriteAsset("resources/Zelk.Basic.Config.json",
                 R"({"type":"Zelk.BasicConfig","fields":{"isDebugMode":true,"buildNumber":"7"}})");
    ASSERT_NE(BasicConfig::Instance(), nullptr);
    // ClearCache is not called: unloading alone has to empty the cached reference, or the old
    // build number 7 would come back.
    Engine::AssetDatabase::UnloadAll();
    h.WriteAsset("resources/Zelk.Basic.Config.json",
                 R"({"type":"Zelk.BasicConfig","fields":{"isDebugMode":true,"buildNumber":"8"}})");
    ASSERT_NE(BasicConfig::Instance(), nullptr);
    EXPECT_EQ(BasicConfig::Instance()->BuildNumber(), "8");
}

TEST(BasicConfigTest, CommandLineOverrideWinsOverTheAsset) {
    Engine::Testing::EngineHarness h;
    h.WriteAsset("resources/Zelk.Basic.Config.json",
                 R"({"type":"Zelk.BasicConfig","fields":{"isDebugMode":true}})");
    EXPECT_TRUE(BasicConfig::DebugModeEnabled());
    BasicConfig::SetDebugModeOverride(false);
    EXPECT_FALSE(BasicConfig::DebugModeEnabled());
    // The asset's own getter yields to the override as well, while the stored flag stays true and
    // shows again once the override is cleared.
    EXPECT_FALSE(BasicConfig::Instance()->IsDebugMode());
    BasicConfig::SetDebugModeOverride(std::nullopt);
    EXPECT_TRUE(BasicConfig::Instance()->IsDebugMode());
}

TEST(BasicConfigTest, OverrideWorksWithoutAnAsset) {
    Engine::Testing::EngineHarness h;
    BasicConfig::SetDebugModeOverride(true);
    EXPECT_TRUE(BasicConfig::DebugModeEnabled());
    // The question now goes to the asset, which was not written here, so the answer is false.
    BasicConfig::SetDebugModeOverride(std::nullopt);
    EXPECT_FALSE(BasicConfig::DebugModeEnabled());
}

}  // namespace
}  // namespace Zelk
