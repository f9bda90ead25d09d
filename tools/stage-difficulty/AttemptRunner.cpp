/*
 * Plays one stage attempt at a time by booting the engine on a clean data folder, letting the
 * autoplayer draw, and stepping fixed frames until the trace events tell how it ended. The
 * constructor sets the asset root, so the stage count and stored strokes can be read without a
 * boot. Play relies on process-wide state (settings, launch options, autoplayer statics, trace
 * capture), sets it up before booting and puts part of it back afterwards, so attempts must run
 * one after another.
 */
#include "tools/stage-difficulty/AttemptRunner.h"

#include <filesystem>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentSettings.h"
#include "engine/rx/MainThreadDispatcher.h"
#include "game/core/InGameManager.h"
#include "game/core/LaunchOptions.h"
#include "game/core/MainGameModel.h"
#include "game/core/UserSaveData.h"
#include "game/play/AutoPlayer.h"

namespace Plume::Tools {
namespace fs = std::filesystem;

namespace {
constexpr float FrameSeconds = 1.0f / 60.0f;
// Boot, loading view and (on the first stage) the title and tutorial fit in this many frames.
constexpr int BuildFrames = 900;
// Drawing, the whole crane run and the waits after it fit in 25 s.
constexpr int PlayFrames = 1500;
}  // namespace

// There is no default case, so a compiler can warn when a new outcome lacks a name; the final
// return serves only values outside the enum.
const char* ToString(AttemptRunner::Outcome outcome) {
    switch (outcome) {
        case AttemptRunner::Outcome::Cleared:
            return "cleared";
        case AttemptRunner::Outcome::Failed:
            return "failed";
        case AttemptRunner::Outcome::Undecided:
            return "undecided";
        case AttemptRunner::Outcome::NotBuilt:
            return "notBuilt";
    }
    return "?";
}

AttemptRunner::AttemptRunner(std::string assetsRoot, std::string scratch)
    : assets(std::move(assetsRoot)), dir(std::move(scratch)) {
    fs::create_directories(dir);
    Engine::AssetDatabase::SetRoot(assets);
}

int AttemptRunner::StageCount() const {
    auto doc = Engine::AssetDatabase::ReadJson("data/stages/StageCountData.json");
    if (!doc || !doc->contains("fields")) return 0;
    return (*doc)["fields"].value("StageDataCount", 0);
}

// Missing keys and wrong types throw inside the try and come back as false. The outputs are filled
// as parsing goes, so they are meaningful only when the result is true.
bool AttemptRunner::ReadStage(int stage, std::vector<StageData::Stroke>& solution,
                              Engine::Vector2& start) const {
    // The number is padded to two digits: stage 3 reads StageData_03.json.
    auto doc = Engine::AssetDatabase::ReadJson(fmt::format("data/stages/StageData_{:02d}.json", stage));
    if (!doc || !doc->contains("fields")) return false;
    const auto& f = (*doc)["fields"];
    try {
        start = {f.at("StartPosition").at(0).get<float>(), f.at("StartPosition").at(1).get<float>()};
        solution.clear();
        for (const auto& s : f.at("Solution")) {
            StageData::Stroke stroke;
            stroke.isRight = s.at("isRight").get<bool>();
            for (const auto& p : s.at("points"))
                stroke.points.push_back({p.at(0).get<float>(), p.at(1).get<float>()});
            solution.push_back(std::move(stroke));
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The verdict starts as NotBuilt, becomes Undecided once the requested stage is up, and turns into
// Cleared or Failed only through a trace event.
AttemptRunner::Outcome AttemptRunner::Play(int stage, const std::vector<StageData::Stroke>* strokes,
                                           int phase) {
    // Everything an earlier attempt left behind goes: the saved stage, the data folder.
    std::error_code ec;
    fs::remove_all(fs::path(dir) / "data", ec);
    fs::create_directories(fs::path(dir) / "data");
    Engine::Application::SetPersistentDataPath((fs::path(dir) / "data").string());
    Engine::PersistentSettings::Reset((fs::path(dir) / "data" / "settings.json").string());

    Engine::RuntimeConfig config;
    config.assetsRoot = assets;
    Engine::Log::SetInfoToStderr(false);
    Engine::Runtime::Initialize(config);
    Engine::Rx::MainThreadDispatcher::SetReproducible(true);
    Engine::Runtime::AddFrameHook(
        Engine::FramePhase::PollInput, [] { Engine::Input::BeginFrame(); }, -100);

    // The stage to play is passed through the save data, so this has to come after the data path
    // and settings point at the scratch folder and before Boot.
    UserSaveData save;
    save.SetStageID(stage);
    save.Save();
    LaunchOptions::Current() = LaunchOptions{};
    LaunchOptions::Current().autoplay = true;
    InGameManager::ResetAttemptCount();
    // These statics outlive an attempt, so each one is set again here. The stroke pointer is
    // borrowed: the caller's vector must stay alive until Play returns.
    AutoPlayer::drawDelayFrames = phase;
    AutoPlayer::useWrongSolution = false;
    AutoPlayer::strokeOverride = strokes;
    MainGameModel::Instance()->SetRetryStageID(0);
    // Capture starts before Boot so that events raised while booting are seen too.
    Engine::Trace::CaptureBegin();

    Outcome outcome = Outcome::NotBuilt;
    size_t seen = 0;
    bool built = false;
    // Reads the events since the last look: the stage built, then its outcome.
    auto look = [&]() -> bool {
        const auto& events = Engine::Trace::Captured();
        // The cursor persists between calls, so each look handles only new events. A return leaves
        // it on the deciding event, and a repeated look reaches the same verdict.
        for (; seen < events.size(); ++seen) {
            const auto& e = events[seen];
            const std::string name = e.value("event", "");
            if (name == "stageBuilt") {
                // A different stage coming up ends the wait at once, with the outcome still
                // NotBuilt.
                built = e.value("stage", 0) == stage;
                if (!built) return true;
            } else if (!built) {
                continue;
            } else if (name == "cleared") {
                outcome = Outcome::Cleared;
                return true;
            } else if (name == "gameOver") {
                outcome = Outcome::Failed;
                return true;
            } else if (name == "stateChanged" && e.value("state", "") == "DelayGameOver") {
                // A barrier was touched: nothing can clear the attempt any more.
                outcome = Outcome::Failed;
                return true;
            }
        }
        return false;
    };
    if (Engine::Runtime::Boot()) {
        int frame = 0;
        // At 1/60 s a frame, 900 frames allow 15 s of game time for the stage to appear.
        for (; frame < BuildFrames && !built; ++frame) {
            if (look()) break;
            Engine::Runtime::Step(FrameSeconds);
        }
        if (built) {
            outcome = Outcome::Undecided;
            for (int f = 0; f < PlayFrames; ++f) {
                if (look()) break;
                Engine::Runtime::Step(FrameSeconds);
            }
            // The loop looks before each step, so the events of the last step would be missed
            // without this call.
            look();
        }
    }
    Engine::Trace::CaptureEnd();
    // Drops the borrowed pointer before returning, since the caller may free the strokes
    // afterwards. This cleanup also runs when Boot failed.
    AutoPlayer::strokeOverride = nullptr;
    Engine::Input::Reset();
    Engine::Runtime::Shutdown();
    Engine::Rx::MainThreadDispatcher::SetReproducible(false);
    Engine::PersistentSettings::Reset();
    return outcome;
}

}  // namespace Plume::Tools
