/*
 * Puts the save environment, screen, input and trace into a known state before a test and undoes
 * them in reverse order after it, while one engine harness lives as long as the fixture. Tests
 * drive it with touches that advance frames, then count the captured trace events.
 */
#pragma once
// Shared set-up of the interface tests: the shipped assets, input read each frame as the host does,
// the trace captured.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Trace.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "lib/foundation/save/SaveTestEnvironment.h"
#include "tests/support/EngineHarness.h"

namespace Plume::Testing {

class UiFixture : public Zelk::Testing::SaveTestEnvironment {
protected:
    UiFixture() : h(Engine::Testing::EngineHarness::ShippedAssets()) {}
    void SetUp() override {
        SaveTestEnvironment::SetUp();
        // Read here, so a test that wants another device must set profileName before SetUp runs,
        // with a name Find knows: the result is dereferenced unchecked.
        Engine::Screen::Apply(*Engine::DeviceProfile::Find(profileName));
        Engine::Input::Reset();
        Engine::Runtime::AddFrameHook(
            Engine::FramePhase::PollInput, [] { Engine::Input::BeginFrame(); }, -100);
        h.SetStartupHooks(false);
        Engine::Trace::CaptureBegin();
    }
    void TearDown() override {
        Engine::Trace::CaptureEnd();
        Engine::Input::Reset();
        Engine::Screen::Reset();
        SaveTestEnvironment::TearDown();
    }
    std::string profileName = "desktop";
    void Tap(Engine::Vector2 p) {
        // Press and release get a frame each, so a tap advances the game by two steps.
        Engine::Input::InjectPress(0, p);
        h.Step();
        Engine::Input::InjectRelease(0, p);
        h.Step();
    }
    // Without a key it counts every event of that name; with one, an event lacking the key does
    // not count.
    int Traced(const std::string& event, const std::string& key = {}, const std::string& value = {}) const {
        int n = 0;
        for (auto& e : Engine::Trace::Captured())
            n += e["event"] == event && (key.empty() || (e.contains(key) && e[key] == value));
        return n;
    }
    Engine::Testing::EngineHarness h;
};

}  // namespace Plume::Testing
