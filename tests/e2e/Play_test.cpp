// The bot plays the built game end to end: twenty attempts from a fresh data folder clear saved
// stages 1 to 20 in order, and the next run goes on from 21.
#include <gtest/gtest.h>

#include "tests/e2e/PlumeProcess.h"
#include <sys/wait.h>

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

TEST_F(PlayE2eTest, TwentyAutoplayAttemptsClearStagesOneToTwentyAndTheNextRunStartsAtTwentyOne) {
    const std::string data = " --data-dir " + dir.string();
    PlayRun first = RunPlume("--headless --autoplay --stages 20 --trace -" + data);
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.badLines, 0);
    const auto cleared = Named(first, "cleared");
    ASSERT_EQ(cleared.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(cleared[i]["saved"], i + 1);
        EXPECT_EQ(cleared[i]["stage"], i + 1);
    }
    EXPECT_TRUE(Named(first, "gameOver").empty());
    const auto built = Named(first, "stageBuilt");
    ASSERT_GE(built.size(), 20u);
    EXPECT_EQ(built.front()["saved"], 1);
    EXPECT_EQ(built.front()["random"], false);
    // Each stroke that started also ended, two per attempt.
    EXPECT_EQ(Named(first, "strokeStarted").size(), 40u);
    EXPECT_EQ(Named(first, "strokeEnded").size(), 40u);
    EXPECT_FALSE(Named(first, "quit").empty());

    PlayRun second = RunPlume("--headless --autoplay --stages 1 --trace -" + data);
    ASSERT_EQ(second.code, 0);
    const auto again = Named(second, "stageBuilt");
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front()["saved"], 21);
    // Past the last authored stage the played stage is drawn among them.
    EXPECT_EQ(again.front()["random"], true);
    EXPECT_GE(again.front()["stage"].get<int>(), 1);
    EXPECT_LE(again.front()["stage"].get<int>(), 20);
}
