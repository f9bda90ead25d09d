// The bot plays the built game end to end: twenty attempts from a fresh data folder clear saved
// stages 1 to 20 in order, and the next run goes on from 21.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include "tests/e2e/PlumeProcess.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using PlayRun = PlumeE2e::PlumeRun;

PlayRun RunPlume(const std::string& args) {
    return PlumeE2e::RunPlume(args, "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
}

std::vector<nlohmann::json> Named(const PlayRun& r, const std::string& name) {
    std::vector<nlohmann::json> out;
    for (auto& e : r.events)
        if (e["event"] == name) out.push_back(e);
    return out;
}

class PlayE2eTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("plume-play-e2e-" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

}  // namespace

// The authored stages (assets/stages/generate.py writes them); the bot clears each with its stored
// strokes, in order.
constexpr int kAuthoredStages = 40;

TEST_F(PlayE2eTest, FortyAutoplayAttemptsClearStagesOneToFortyAndTheNextRunIsDrawnAmongThem) {
    const std::string data = " --data-dir " + dir.string();
    PlayRun first =
        RunPlume("--headless --autoplay --stages " + std::to_string(kAuthoredStages) + " --trace -" + data);
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.badLines, 0);
    const auto cleared = Named(first, "cleared");
    ASSERT_EQ(cleared.size(), static_cast<size_t>(kAuthoredStages));
    for (int i = 0; i < kAuthoredStages; ++i) {
        EXPECT_EQ(cleared[i]["saved"], i + 1);
        EXPECT_EQ(cleared[i]["stage"], i + 1);
    }
    EXPECT_TRUE(Named(first, "gameOver").empty());
    const auto built = Named(first, "stageBuilt");
    ASSERT_GE(built.size(), static_cast<size_t>(kAuthoredStages));
    EXPECT_EQ(built.front()["saved"], 1);
    EXPECT_EQ(built.front()["random"], false);
    // Each stroke that started also ended, two per attempt.
    EXPECT_EQ(Named(first, "strokeStarted").size(), 2u * kAuthoredStages);
    EXPECT_EQ(Named(first, "strokeEnded").size(), 2u * kAuthoredStages);
    EXPECT_FALSE(Named(first, "quit").empty());

    PlayRun second = RunPlume("--headless --autoplay --stages 1 --trace -" + data);
    ASSERT_EQ(second.code, 0);
    const auto again = Named(second, "stageBuilt");
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front()["saved"], kAuthoredStages + 1);
    // Past the last authored stage the played stage is drawn among them.
    EXPECT_EQ(again.front()["random"], true);
    EXPECT_GE(again.front()["stage"].get<int>(), 1);
    EXPECT_LE(again.front()["stage"].get<int>(), kAuthoredStages);
}
