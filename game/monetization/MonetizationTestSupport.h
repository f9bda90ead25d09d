/*
 * Gives the ad and analytics tests a booted engine in a known state. SetUp writes the assets,
 * points saved data into the harness's temporary folder, resets the static state of input, launch
 * options, ads and analytics, and only then boots the scene. Trace capture starts after the boot,
 * so AdTrace sees only what a test causes from then on. TearDown undoes the static overrides and
 * lets the harness go last.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "game/core/LaunchOptions.h"
#include "game/monetization/AdNetworkManager.h"
#include "game/monetization/AppAnalyticsManager.h"
#include "game/monetization/ProgressAnalyticsManager.h"
#include "lib/foundation/config/BasicConfig.h"
#include "sdk/ads/HouseAds.h"
#include "sdk/analytics/AppEventAnalytics.h"
#include "sdk/analytics/GameAnalytics.h"
#include "tests/support/EngineHarness.h"

namespace Plume::Testing {

// A headless engine over a small assets folder with the ad keys and the basic configuration, a
// fresh ad SDK stand-in, fresh analytics stand-ins and the trace captured.
class MonetizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made first, because the asset writes and the data path below go through it.
        harness = std::make_unique<Engine::Testing::EngineHarness>();
        harness->WriteAsset(
            "resources/Plume.Ad.Config.json",
            R"({"type": "Plume.AdNetworkConfig", "fields": {"testAppKey": "5b0c6d8a", "appKey": "9d7b6c0f2"}})");
        harness->WriteAsset(
            "resources/Zelk.Basic.Config.json",
            R"({"type": "Zelk.BasicConfig", "fields": {"isDebugMode": true, "buildNumber": "7"}})");
        harness->WriteAsset(
            "resources/ATTManager.json",
            R"({"object": {"name": "ATTManager", "components": [{"type": "Plume.ATTManager"}]}})");
        harness->WriteAsset("build.json", R"({"scenes": ["Empty"]})");
        harness->WriteAsset("scenes/Empty.json", R"({"objects": []})");
        dataDir = harness->TempDir() + "/data";
        Engine::Application::SetPersistentDataPath(dataDir);
        Engine::Runtime::AddFrameHook(Engine::FramePhase::PollInput, [] { Engine::Input::BeginFrame(); });
        Engine::Input::Reset();
        Zelk::BasicConfig::SetDebugModeOverride(true);
        // Assigns defaults through the returned reference, so flags set by an earlier test don't
        // carry over.
        LaunchOptions::Current() = LaunchOptions{};
        Sdk::Ads::SetMediation(nullptr);
        Sdk::Analytics::SetAppEvents(nullptr);
        Sdk::Analytics::SetGameAnalytics(nullptr);
        AdNetworkManager::Instance()->ResetForTests();
        AppAnalyticsManager::ResetForTests();
        ProgressAnalyticsManager::ResetForTests();
        harness->SetStartupHooks(false);
        // If the boot fails, SetUp returns here and gtest skips the test body, but TearDown still
        // runs.
        ASSERT_TRUE(harness->Boot("Empty"));
        Engine::Trace::CaptureBegin();
    }
    void TearDown() override {
        Engine::Trace::CaptureEnd();
        AdNetworkManager::Instance()->ResetForTests();
        Sdk::Ads::SetMediation(nullptr);
        // An empty optional removes the override, where false would force the mode off.
        Zelk::BasicConfig::SetDebugModeOverride(std::nullopt);
        Engine::Application::SetPersistentDataPath("");
        harness.reset();
    }

    // Dereferences the pointer unchecked, so use it only while a house mediation is current.
    static Sdk::Ads::HouseAdMediation& House() { return *Sdk::Ads::HouseAdMediation::Current(); }
    static AdNetworkManager& Ads() { return *AdNetworkManager::Instance(); }
    // Turns seconds into frames at 60 a second, rounded to the nearest: 0.33 s is 19.8, plus 0.5
    // is 20.3, cut to 20 steps.
    void Seconds(double s) { harness->Step(static_cast<int>(s * 60 + 0.5)); }

    // The adEvent trace lines of one format, as "what" texts in order.
    static std::vector<std::string> AdTrace(const std::string& format) {
        std::vector<std::string> out;
        // The defaults let trace lines without these keys be passed over instead of throwing.
        for (const auto& e : Engine::Trace::Captured())
            if (e.value("event", "") == "adEvent" && e.value("format", "") == format)
                out.push_back(e.value("what", ""));
        return out;
    }
    // Counts exact matches only; a text that never occurred gives 0.
    static int Count(const std::vector<std::string>& v, const std::string& what) {
        return static_cast<int>(std::count(v.begin(), v.end(), what));
    }

    std::unique_ptr<Engine::Testing::EngineHarness> harness;
    std::string dataDir;
};

}  // namespace Plume::Testing
