// Asset files the engine refuses: each is an error naming the file, never a crash.
#include "engine/core/AssetDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/SceneManager.h"
#include "tests/support/EngineHarness.h"

namespace Engine {
namespace {

// Balanced brackets keep the text valid JSON at any size, so depth is its one fault: Deep(2) gives
// [[]].
std::string Deep(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(AssetDatabaseTest, DeeplyNestedFilesAreRefusedByName) {
    Testing::EngineHarness h;
    // The brackets stand where a field value goes, so the depth sits inside an otherwise ordinary
    // template.
    h.WriteAsset("templates/Deep.json",
                 R"({"object":{"name":"d","components":[{"type":"Engine.Transform","fields":{"x":)" +
                     Deep(100000) + "}}]}}");
    h.WriteAsset("scenes/Deep.json", R"({"objects":[{"name":"a","tag":)" + Deep(100000) + "}]}");
    h.WriteAsset("scenes/Fine.json", R"({"objects":[{"name":"b"}]})");
    std::vector<std::string> errors;
    const int listener = Log::AddListener([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) errors.emplace_back(m);
    });
    EXPECT_EQ(AssetDatabase::LoadTemplate("templates/Deep.json"), nullptr);
    // A load takes effect in the step after the request, so Deep is refused before Fine is asked
    // for.
    SceneManager::LoadScene("Deep");
    h.Step();
    SceneManager::LoadScene("Fine");
    h.Step();
    // The listener writes to a local vector, so it goes before that vector does.
    Log::RemoveListener(listener);
    // Stops the test here when a message is missing, since the next lines index the vector.
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[0], "file 'templates/Deep.json': nested deeper than 256 levels");
    EXPECT_NE(errors[1].find("scenes/Deep.json': nested deeper than 256 levels"), std::string::npos)
        << errors[1];
    // A refused scene must not block the load that follows it.
    ASSERT_NE(SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Fine");
}

}  // namespace
}  // namespace Engine
