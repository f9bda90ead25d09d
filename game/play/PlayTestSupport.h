#pragma once
// Test-only: boots the shipped game headless at 1/60 s and plays attempts frame by frame.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/Trace.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "game/core/GameManager.h"
#include "game/core/InGameManager.h"
#include "game/core/LaunchOptions.h"
#include "game/core/MainGameModel.h"
#include "game/core/SceneLoader.h"
#include "game/core/StageData.h"
#include "game/core/UserSaveData.h"
#include "game/play/AutoPlayer.h"
#include "game/ui/LoadingView.h"
#include "lib/foundation/save/SaveTestEnvironment.h"
#include "tests/support/EngineHarness.h"

namespace Plume::Testing {

class PlayFixture : public Zelk::Testing::SaveTestEnvironment {
public:
    explicit PlayFixture(std::string assets = Engine::Testing::EngineHarness::ShippedAssets())
        : h(std::move(assets)) {
        PollInput();
    }
    // The host polls input each frame; the bare harness does not.
    static void PollInput() {
        Engine::Runtime::AddFrameHook(
            Engine::FramePhase::PollInput, [] { Engine::Input::BeginFrame(); }, -100);
    }

    void SetUp() override {
        SaveTestEnvironment::SetUp();
        LaunchOptions::Current() = LaunchOptions{};
        InGameManager::ResetAttemptCount();
        AutoPlayer::drawDelayFrames = 0;
        AutoPlayer::useWrongSolution = false;
        MainGameModel::Instance()->SetRetryStageID(0);
        Engine::Trace::CaptureBegin();
    }
    void TearDown() override {
        Engine::Trace::CaptureEnd();
        Engine::Input::Reset();
        LaunchOptions::Current() = LaunchOptions{};
        SaveTestEnvironment::TearDown();
    }

    // A fresh engine over the same assets and settings, as a new process would start; the trace
    // capture starts anew too.
    void Reboot() {
        const std::string root = h.AssetsRoot();
        h.~EngineHarness();
        new (&h) Engine::Testing::EngineHarness(root);
        Engine::Input::Reset();
        PollInput();
        Engine::Trace::CaptureEnd();
        Engine::Trace::CaptureBegin();
    }

    // Stores the reached stage before boot, as an earlier run would have.
    void SetSaved(int stageID) {
        UserSaveData data;
        data.SetStageID(stageID);
        data.Save();
    }
    int Saved() const {
        return GameManager::Instance() ? GameManager::Instance()->GetUserSaveData().StageID() : 0;
    }

    int Count(const std::string& event) const {
        int n = 0;
        for (auto& e : Engine::Trace::Captured()) n += e["event"] == event;
        return n;
    }
    nlohmann::json Last(const std::string& event) const {
        nlohmann::json found;
        for (auto& e : Engine::Trace::Captured())
            if (e["event"] == event) found = e;
        return found;
    }
    // Boots and steps until the n-th stage has been built and shows: the loading view over it takes
    // every touch until it goes, as a player would wait.
    bool BootToStage(int n = 1, int maxFrames = 900) {
        if (!h.Boot()) return false;
        return StepUntilCount("stageBuilt", n, maxFrames) && WaitLoadingHidden();
    }
    // Until the loading view no longer covers the screen (so that buttons can be pressed).
    bool WaitLoadingHidden(int maxFrames = 400) {
        return h.StepUntil(
            [] {
                SceneLoader* loader = SceneLoader::Instance();
                LoadingView* view = loader ? loader->GetLoadingView() : nullptr;
                return !view || !view->gameObject()->activeInHierarchy();
            },
            maxFrames);
    }
    bool StepUntilCount(const std::string& event, int n, int maxFrames = 1200) {
        return h.StepUntil([&] { return Count(event) >= n; }, maxFrames);
    }
    bool StepUntilState(GameState s, int maxFrames = 1200) {
        return h.StepUntil([&] { return MainGameModel::Instance()->GetGameState() == s; }, maxFrames);
    }
    // The first authored stage whose template holds exactly `count` components of `type` (0: none
    // found), so that tests follow the stage list when it is reordered.
    static int FirstStageWith(const std::string& type, size_t count) {
        auto total = Engine::AssetDatabase::ReadJson("data/stages/StageCountData.json");
        const int n = total ? (*total)["fields"]["StageDataCount"].get<int>() : 0;
        for (int id = 1; id <= n; ++id) {
            auto data = Engine::AssetDatabase::ReadJson(fmt::format("data/stages/StageData_{:02d}.json", id));
            if (!data) continue;
            auto tmpl = Engine::AssetDatabase::ReadJson(
                (*data)["fields"]["StageTemplate"]["template"].get<std::string>());
            if (tmpl && CountComponents(*tmpl, type) == count) return id;
        }
        return 0;
    }
    static size_t CountComponents(const nlohmann::json& node, const std::string& type) {
        size_t n = 0;
        if (node.is_object()) {
            if (node.contains("type") && node["type"] == type) ++n;
            for (auto& [key, value] : node.items()) n += CountComponents(value, type);
        } else if (node.is_array()) {
            for (auto& value : node) n += CountComponents(value, type);
        }
        return n;
    }

    InGameManager* Manager() const { return Engine::SceneManager::FindObjectOfType<InGameManager>(); }
    GameState State() const { return MainGameModel::Instance()->GetGameState(); }

    // A tap of one frame at a world point (finger 0).
    Engine::Vector2 Screen(Engine::Vector2 world) const {
        auto* cam = Engine::Camera::main();
        auto s = cam->WorldToScreenPoint({world.x, world.y, 0});
        return {s.x, s.y};
    }
    void TapScreen(Engine::Vector2 p) {
        Engine::Input::InjectPress(0, p);
        h.Step();
        Engine::Input::InjectRelease(0, p);
        // The ended touch is still counted in the frame it ends; it is gone the frame after.
        h.Step(2);
    }

    Engine::Testing::EngineHarness h;
};

}  // namespace Plume::Testing
