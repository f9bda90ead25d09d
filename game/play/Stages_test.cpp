// Every authored stage is cleared by its stored solution, whichever of the six frame/step phases
// (1/60 s frames, 0.02 s steps) the drawing starts at, and fails with its wrong strokes.
#include <gtest/gtest.h>

#include "engine/core/AssetDatabase.h"
#include "game/play/PlayTestSupport.h"

namespace Plume {
namespace {

class StagesTest : public Testing::PlayFixture {
public:
    int StageCount() {
        auto doc = Engine::AssetDatabase::ReadJson("data/stages/StageCountData.json");
        return doc ? (*doc)["fields"]["StageDataCount"].get<int>() : 0;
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
        h.StepUntil([&] { return Count("cleared") > 0 || Count("gameOver") > 0; }, 1200);
        if (Count("cleared") > 0) return "cleared";
        if (Count("gameOver") > 0) return "gameOver:" + Last("gameOver")["reason"].get<std::string>();
        return "undecided in state " + std::string(ToString(State()));
    }
};

TEST_F(StagesTest, AtLeastTwentyStagesEachWithTwoStrokesOfSolution) {
    const int count = StageCount();
    EXPECT_GE(count, 20);
    for (int id = 1; id <= count; ++id) {
        auto doc = Engine::AssetDatabase::ReadJson(fmt::format("data/stages/StageData_{:02d}.json", id));
        ASSERT_TRUE(doc) << id;
        EXPECT_EQ((*doc)["fields"]["Solution"].size(), 2u) << id;
        EXPECT_EQ((*doc)["fields"]["WrongSolution"].size(), 2u) << id;
    }
}

TEST_F(StagesTest, EveryStageClearsWithItsSolutionAtEveryPhase) {
    const int count = StageCount();
    for (int id = 1; id <= count; ++id)
        for (int phase = 0; phase < 6; ++phase) EXPECT_EQ(Play(id, phase, false), "cleared") << "stage " << id << " phase " << phase;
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
