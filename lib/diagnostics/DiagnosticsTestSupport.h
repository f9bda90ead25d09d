#pragma once
// Shared by this module's tests: an engine over a temporary assets folder whose basic configuration
// has debug mode on or off, with touches pumped once per frame as the host does.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Runtime.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "lib/foundation/config/BasicConfig.h"
#include "tests/support/EngineHarness.h"

namespace Zelk::Tests {

class DebugLogTest : public ::testing::Test {
protected:
    explicit DebugLogTest(bool debugMode = true) {
        Engine::Input::Reset();
        Engine::Screen::Reset();
        BasicConfig::SetDebugModeOverride(std::nullopt);
        h.WriteAsset("resources/Zelk.Basic.Config.json",
                     std::string(R"({"type":"Zelk.BasicConfig","fields":{"isDebugMode":)") +
                         (debugMode ? "true" : "false") + R"(,"buildNumber":"3"}})");
        Engine::Runtime::AddFrameHook(Engine::FramePhase::PollInput, [] { Engine::Input::BeginFrame(); });
    }
    ~DebugLogTest() override {
        BasicConfig::SetDebugModeOverride(std::nullopt);
        Engine::Input::Reset();
    }
    Engine::Testing::EngineHarness h;
};

class ReleaseLogTest : public DebugLogTest {
protected:
    ReleaseLogTest() : DebugLogTest(false) {}
};

}  // namespace Zelk::Tests
