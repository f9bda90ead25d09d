// What a player hears of an attempt: every physical event has its effect, in the order it happens,
// the loops stop with what they follow, and the music follows the stage's group and goes on across
// a retry.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/StageMusic.h"
#include "game/play/PlayTestSupport.h"
#include "game/ui/sound/SoundManager.h"

namespace Plume {
namespace {

class PlaySoundsTest : public Testing::PlayFixture {
public:
    // Plays one attempt of the stage with the bot; true once it has ended.
    bool Play(int stage, bool wrong = false) {
        SetSaved(stage);
        LaunchOptions::Current().autoplay = true;
        AutoPlayer::useWrongSolution = wrong;
        if (!BootToStage()) return false;
        return h.StepUntil([&] { return Count("cleared") > 0 || Count("gameOver") > 0; }, 1500);
    }
    // The names of the effects started, in order.
    std::vector<std::string> Effects() const {
        std::vector<std::string> out;
        for (auto& e : Engine::Trace::Captured())
            if (e["event"] == "soundPlayed" && e["type"] == "SE") out.push_back(e["name"]);
        return out;
    }
    int Stopped(const std::string& name) const {
        int n = 0;
        for (auto& e : Engine::Trace::Captured())
            n += e["event"] == "soundStopped" && e.value("name", "") == name;
        return n;
    }
    static bool InOrder(const std::vector<std::string>& heard, const std::vector<std::string>& wanted) {
        auto at = heard.begin();
        for (const std::string& w : wanted) {
            at = std::find(at, heard.end(), w);
            if (at == heard.end()) return false;
            ++at;
        }
        return true;
    }
    static int Times(const std::vector<std::string>& heard, const std::string& name) {
        return static_cast<int>(std::count(heard.begin(), heard.end(), name));
    }
};

TEST_F(PlaySoundsTest, AClearedSwitchStageIsHeardFromTheFirstStrokeToTheGoal) {
    const int stage = FirstStageWith("Plume.Game.SwitchObject", 1);
    ASSERT_GT(stage, 0);
    ASSERT_TRUE(Play(stage));
    ASSERT_EQ(Count("cleared"), 1);
    // The clear's own sounds, and the crane back at the top.
    ASSERT_TRUE(
        h.StepUntil([&] { return Count("craneMoveEnded") > 0 && Times(Effects(), "Clear") > 0; }, 600));
    const auto heard = Effects();
    EXPECT_TRUE(InOrder(heard, {"Draw", "ClawOpen", "CraneMove", "ClawClose"}))
        << ::testing::PrintToString(heard);
    EXPECT_TRUE(InOrder(heard, {"ClawOpen", "Switch", "Release", "Goal", "Complete", "Clear"}))
        << ::testing::PrintToString(heard);
    EXPECT_EQ(Times(heard, "Switch"), 1);
    EXPECT_EQ(Times(heard, "Goal"), 1);
    // The loops end with the strokes and the moves they follow: nothing keeps scratching or humming.
    EXPECT_GE(Times(heard, "Draw"), 2);
    EXPECT_EQ(Stopped("Draw"), Times(heard, "Draw"));
    EXPECT_GE(Times(heard, "CraneMove"), 1);
    EXPECT_EQ(Stopped("CraneMove"), Times(heard, "CraneMove"));
    SoundManager* sound = SoundManager::Instance();
    ASSERT_NE(sound, nullptr);
    for (const auto& source : sound->SESourceList()) {
        if (source->isPlaying() && source->clip()) {
            EXPECT_NE(source->clip()->name(), "CraneMove");
        }
    }
}

TEST_F(PlaySoundsTest, TheGateIsHeardWhenTheArmsLiftIt) {
    const int stage = FirstStageWith("Plume.Game.BodySound", 1);
    ASSERT_GT(stage, 0);
    ASSERT_TRUE(Play(stage));
    ASSERT_EQ(Count("cleared"), 1);
    const auto heard = Effects();
    EXPECT_TRUE(InOrder(heard, {"ClawClose", "Gate", "Goal"})) << ::testing::PrintToString(heard);
}

TEST_F(PlaySoundsTest, ARetryGoesOnWithTheSameTrackWhereItWasAndFadesIn) {
    const int stage = 2;
    ASSERT_TRUE(Play(stage, true));
    ASSERT_EQ(Count("gameOver"), 1);
    SoundManager* sound = SoundManager::Instance();
    ASSERT_NE(sound, nullptr);
    const std::string track = StageMusic::ForStage(stage, stage, 40, false);
    // The attempt ran long enough to be well into its track; the scene change stopped it.
    ASSERT_TRUE(StepUntilCount("stageBuilt", 2, 900));
    EXPECT_EQ(sound->ResumeName(), track);
    EXPECT_GT(sound->ResumeSeconds(), 5);
    Engine::AudioSource* music = sound->BgmSource();
    ASSERT_TRUE(music->isPlaying());
    EXPECT_EQ(music->clip()->name(), track);
    EXPECT_NEAR(music->time(), sound->ResumeSeconds(), 0.1);
    EXPECT_FLOAT_EQ(music->fadeInSeconds, sound->bgmResumeFadeInSeconds);
    int starts = 0;
    for (auto& e : Engine::Trace::Captured()) starts += e["event"] == "soundPlayed" && e["type"] == "BGM";
    EXPECT_EQ(starts, 2);
}

TEST(StageMusicTest, GroupsOfStagesAndStagesPastTheLast) {
    struct Case {
        int played, saved, count;
        bool random;
        const char* track;
    };
    const Case cases[] = {
        {1, 1, 40, false, "Workshop"},
        {14, 14, 40, false, "Workshop"},
        {15, 15, 40, false, "Arcade"},
        {27, 27, 40, false, "Arcade"},
        {28, 28, 40, false, "Night"},
        {40, 40, 40, false, "Night"},
        // Past the last stage the saved stage picks, ten at a time, whatever stage is drawn.
        {3, 41, 40, true, "Workshop"},
        {39, 50, 40, true, "Workshop"},
        {3, 51, 40, true, "Arcade"},
        {3, 71, 40, true, "Workshop"},
        {3, 2147483647, 40, true, "Night"},
        // A stage drawn because another's data was missing keeps its own group.
        {30, 5, 40, true, "Night"},
        // A short catalogue, and nonsense, still name a track.
        {1, 1, 1, false, "Workshop"},
        {0, 0, 0, false, "Workshop"},
        {99, 1, 40, false, "Night"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(StageMusic::ForStage(c.played, c.saved, c.count, c.random), c.track)
            << c.played << " " << c.saved << " " << c.count;
}

}  // namespace
}  // namespace Plume
