// Every authored stage is cleared by its stored solution, whichever of the six frame/step phases
// (1/60 s frames, 0.02 s steps) the drawing starts at, and fails with its wrong strokes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/base/Time.h"
#include "engine/core/AssetDatabase.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderers.h"
#include "game/play/Crane.h"
#include "game/play/LineDrawingObject.h"
#include "game/play/PlayTestSupport.h"
#include "game/play/Prize.h"
#include "game/ui/MainGameUiScene.h"
#include "game/ui/WorldFraming.h"

namespace Plume {
namespace {

class StagesTest : public Testing::PlayFixture {
public:
    int StageCount() {
        auto doc = Engine::AssetDatabase::ReadJson("data/stages/StageCountData.json");
        return doc ? (*doc)["fields"]["StageDataCount"].get<int>() : 0;
    }
    void Describe() {
        Crane* crane = Engine::SceneManager::FindObjectOfType<Crane>();
        Prize* prize = Engine::SceneManager::FindObjectOfType<Prize>();
        auto p = [](Engine::Transform* t) {
            return t ? fmt::format("({:.2f},{:.2f} r{:.0f})", t->position().x, t->position().y, t->rotation())
                     : "-";
        };
        std::string tips;
        for (auto* line : Engine::SceneManager::FindObjectsOfType<Game::LineDrawingObject>()) {
            auto* r = line->LineRenderer();
            if (!r || r->positions.empty()) continue;
            auto w = line->transform()->TransformPoint(r->positions.back());
            tips += fmt::format(" tip({:.2f},{:.2f})", w.x, w.y);
        }
        // Loose bodies of the stage (blocks, levers), by name.
        for (auto* rb : Engine::SceneManager::FindObjectsOfType<Engine::Rigidbody>()) {
            const std::string& n = rb->gameObject()->name();
            if (n.rfind("Block", 0) == 0 || n.rfind("Lever", 0) == 0 || n.rfind("Gate", 0) == 0)
                tips += " " + n + p(rb->transform());
        }
        fmt::print(
            stderr, "t={:.2f} {} crane{} L{} R{} prize{}{}{}\n", Engine::Time::time(), ToString(State()),
            p(crane && crane->myRigidbody ? crane->myRigidbody->transform() : nullptr),
            p(crane ? crane->armRootL.get() : nullptr), p(crane ? crane->armRootR.get() : nullptr),
            p(prize ? prize->transform() : nullptr), prize && prize->IsSleeping() ? " asleep" : "", tips);
    }
    // Plays one attempt of the stage with the bot; returns the outcome event ("cleared"/"gameOver").
    std::string Play(int stage, int phase, bool wrong) {
        Reboot();
        SetSaved(stage);
        LaunchOptions::Current().autoplay = true;
        AutoPlayer::drawDelayFrames = phase;
        AutoPlayer::useWrongSolution = wrong;
        if (!BootToStage()) return "not built";
        if (Last("stageBuilt")["stage"] != stage) return "wrong stage";
        // Title, tutorial, drawing and the whole crane run fit in 20 s.
        const bool diag = std::getenv("PLAY_DIAG") != nullptr;
        int frame = 0;
        h.StepUntil(
            [&] {
                if (diag && frame++ % 15 == 0) Describe();
                return Count("cleared") > 0 || Count("gameOver") > 0;
            },
            1200);
        if (Count("cleared") > 0) return "cleared";
        if (Count("gameOver") > 0) return "gameOver:" + Last("gameOver")["reason"].get<std::string>();
        return "undecided in state " + std::string(ToString(State()));
    }
};

TEST_F(StagesTest, FortyStagesOfEveryKindEachWithTwoRightAndTwoWrongStrokes) {
    const int count = StageCount();
    EXPECT_GE(count, 40);
    int withoutSwitches = 0, withSwitches = 0, withBarriers = 0;
    for (int id = 1; id <= count; ++id) {
        auto doc = Engine::AssetDatabase::ReadJson(fmt::format("data/stages/StageData_{:02d}.json", id));
        ASSERT_TRUE(doc) << id;
        EXPECT_EQ((*doc)["fields"]["Solution"].size(), 2u) << id;
        EXPECT_EQ((*doc)["fields"]["WrongSolution"].size(), 2u) << id;
        auto tmpl =
            Engine::AssetDatabase::ReadJson((*doc)["fields"]["StageTemplate"]["template"].get<std::string>());
        ASSERT_TRUE(tmpl) << id;
        const bool switches = CountComponents(*tmpl, "Plume.Game.SwitchObject") > 0;
        withSwitches += switches;
        withoutSwitches += !switches;
        withBarriers += CountComponents(*tmpl, "Plume.ElectricGimmick") > 0;
        // Exactly one goal and one prize; switches come with the manager that counts them.
        EXPECT_EQ(CountComponents(*tmpl, "Plume.Hole"), 1u) << id;
        EXPECT_EQ(CountComponents(*tmpl, "Plume.Prize"), 1u) << id;
        EXPECT_EQ(CountComponents(*tmpl, "Plume.SwitchManager"), switches ? 1u : 0u) << id;
    }
    EXPECT_GE(withoutSwitches, 10);
    EXPECT_GE(withSwitches, 10);
    EXPECT_GE(withBarriers, 8);
}

// Every shape and picture of the stage and the crane (its rope runs up out of the picture by design) lies in
// the usable part of the screen, clear of the level label and the retry button, on every device.
TEST_F(StagesTest, NothingOnAnyStageOverlapsTheInterfaceOnAnyDevice) {
    const int count = StageCount();
    auto overlaps = [](const Engine::Rect& a, const Engine::Rect& b) {
        return a.width > 0 && b.width > 0 && a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() &&
               b.y < a.yMax();
    };
    for (const Engine::DeviceProfile& profile : Engine::DeviceProfile::All()) {
        for (int id = 1; id <= count; ++id) {
            SCOPED_TRACE(profile.name + " stage " + std::to_string(id));
            Reboot();
            Engine::Screen::Apply(profile);
            SetSaved(id);
            // The bot taps through the first stage's title and tutorial, then waits in Draw.
            LaunchOptions::Current().autoplay = true;
            AutoPlayer::drawDelayFrames = 1 << 20;
            ASSERT_TRUE(BootToStage());
            ASSERT_TRUE(StepUntilState(GameState::Draw, 400));
            h.Step(2);
            MainGameUiScene* ui = MainGameUiScene::Instance();
            ASSERT_NE(ui, nullptr);
            const MainGameUiScene::Layout l = ui->CurrentLayout();
            ASSERT_GT(l.retryButton.width, 0);
            Engine::Camera* cam = Engine::Camera::main();
            for (auto* drawn : Engine::SceneManager::FindObjectsOfType<Engine::RendererBase>()) {
                if (!drawn->isActiveAndEnabled()) continue;
                if (!dynamic_cast<Engine::ShapeRenderer*>(drawn) &&
                    !dynamic_cast<Engine::SpriteRenderer*>(drawn))
                    continue;
                const std::string& name = drawn->gameObject()->name();
                // The finger marker is the interface's, the backdrop the room's: neither is the stage.
                if (name == "Rope" || name == "Finger" || name == "Backdrop") continue;
                const Engine::Rect px =
                    WorldFraming::ToScreen(*cam, WorldFraming::WorldBounds(drawn->gameObject(), {"Rope"}));
                EXPECT_FALSE(overlaps(px, l.levelLabel)) << name;
                EXPECT_FALSE(overlaps(px, l.retryButton)) << name;
                EXPECT_GE(px.x, l.usable.x - 1) << name;
                EXPECT_LE(px.xMax(), l.usable.xMax() + 1) << name;
                EXPECT_GE(px.y, l.usable.y - 1) << name;
                EXPECT_LE(px.yMax(), l.usable.yMax() + 1) << name;
            }
        }
    }
    Engine::Screen::Apply(Engine::DeviceProfile::Default());
}

TEST_F(StagesTest, EveryStageClearsWithItsSolutionAtEveryPhase) {
    const int count = StageCount();
    const int only = std::getenv("PLAY_STAGE") ? std::atoi(std::getenv("PLAY_STAGE")) : 0;
    for (int id = 1; id <= count; ++id)
        for (int phase = 0; phase < 6; ++phase)
            if (!only || (only == id && phase == 0)) {
                EXPECT_EQ(Play(id, phase, false), "cleared") << "stage " << id << " phase " << phase;
            }
}

// Playing on with the bot from a stage in the middle (PLAY_CHAIN=N to start elsewhere; PLAY_DIAG=1
// prints the bodies as it goes): every attempt clears, and each next stage is the saved one plus one.
TEST_F(StagesTest, TheBotPlaysOnThroughFourStagesInARow) {
    const int from = std::getenv("PLAY_CHAIN") ? std::atoi(std::getenv("PLAY_CHAIN")) : 11;
    SetSaved(from);
    LaunchOptions::Current().autoplay = true;
    ASSERT_TRUE(BootToStage());
    const bool diag = std::getenv("PLAY_DIAG") != nullptr;
    int frame = 0;
    h.StepUntil(
        [&] {
            if (diag && frame++ % 15 == 0) Describe();
            return Count("stageBuilt") >= 4 || Count("gameOver") > 0;
        },
        4000);
    std::vector<int> built, cleared;
    for (auto& e : Engine::Trace::Captured()) {
        if (e["event"] == "stageBuilt") built.push_back(e["saved"]);
        if (e["event"] == "cleared") cleared.push_back(e["saved"]);
        if (diag && (e["event"] == "cleared" || e["event"] == "gameOver" || e["event"] == "stageBuilt"))
            fmt::print(stderr, "{}\n", e.dump());
    }
    EXPECT_EQ(Count("gameOver"), 0);
    EXPECT_EQ(built, (std::vector<int>{from, from + 1, from + 2, from + 3}));
    EXPECT_EQ(cleared, (std::vector<int>{from, from + 1, from + 2}));
}

TEST_F(StagesTest, EveryStageFailsWithItsWrongStrokes) {
    const int count = StageCount();
    for (int id = 1; id <= count; ++id) {
        const std::string outcome = Play(id, 0, true);
        EXPECT_EQ(outcome.rfind("gameOver", 0), 0u) << "stage " << id << ": " << outcome;
    }
}

}  // namespace
}  // namespace Plume
