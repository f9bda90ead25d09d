// Touches from outside: a recorded autoplay replays with --input and clears the same stages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/PlumeProcess.h"

namespace fs = std::filesystem;

namespace {

// The dummy drivers let SDL start on a machine without a display or sound device.
PlumeE2e::PlumeRun Play(const std::string& args) {
    return PlumeE2e::RunPlume(args, "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
}

// Returns whole events in trace order, so comparing two of these lists compares every field, the
// frame included.
std::vector<nlohmann::json> Named(const PlumeE2e::PlumeRun& r, const std::string& name) {
    std::vector<nlohmann::json> out;
    for (auto& e : r.events)
        if (e["event"] == name) out.push_back(e);
    return out;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class InputE2eTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's files; SetUp
    // still clears the folder, since an id can come round again.
    fs::path dir = fs::temp_directory_path() / ("plume-input-e2e-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
};

TEST_F(InputE2eTest, ARecordedAutoplayReplaysWithInputAndClearsTheSameStages) {
    // Seed and stage count are the same for both runs, which leaves the source of the touches as
    // the difference under test. Each run gets a data folder of its own, so nothing saved by one
    // reaches the next.
    const std::string common = " --headless --stages 3 --seed 5 --trace -";
    auto bot = Play("--autoplay --record-input " + Path("bot.jsonl") + " --data-dir " + Path("a") + common);
    ASSERT_EQ(bot.code, 0);
    auto replay = Play("--input " + Path("bot.jsonl") + " --record-input " + Path("again.jsonl") +
                       " --data-dir " + Path("b") + common);
    ASSERT_EQ(replay.code, 0);
    const auto cleared = Named(bot, "cleared");
    // Without this count, two empty lists would pass the comparison below.
    ASSERT_EQ(cleared.size(), 3u);
    EXPECT_EQ(Named(replay, "cleared"), cleared) << "the same stages, at the same frames";
    EXPECT_EQ(Named(replay, "strokeEnded"), Named(bot, "strokeEnded"));
    EXPECT_FALSE(Named(bot, "swipe").empty()) << "each stroke ends a swipe";
    EXPECT_EQ(Named(replay, "swipe"), Named(bot, "swipe"));
    EXPECT_TRUE(Named(replay, "gameOver").empty());
    // The replay's own touches are the recording's, line for line.
    const std::string recorded = Slurp(Path("bot.jsonl"));
    // Slurp gives an empty string for a file it cannot open, so this also keeps the equality below
    // from passing on two missing recordings.
    EXPECT_GT(std::count(recorded.begin(), recorded.end(), '\n'), 100);
    EXPECT_EQ(Slurp(Path("again.jsonl")), recorded);

    // With no other end, a headless replay quits once its touches have played out.
    auto open =
        Play("--headless --seed 5 --trace - --input " + Path("bot.jsonl") + " --data-dir " + Path("c"));
    ASSERT_EQ(open.code, 0);
    EXPECT_EQ(Named(open, "cleared"), cleared);
    EXPECT_FALSE(Named(open, "quit").empty());
}

// A scripted swipe to the right, then two fingers spreading, as the session's swipe manager sees them.
TEST_F(InputE2eTest, ScriptedTouchesAreTracedAsASwipeAndAPinch) {
    std::ofstream script(Path("gesture.jsonl"));
    auto line = [&](int frame, int id, const char* phase, float x, float y) {
        script << nlohmann::json{{"frame", frame}, {"id", id}, {"phase", phase}, {"x", x}, {"y", y}}.dump()
               << "\n";
    };
    line(100, 0, "began", 400, 300);
    // Ten steps of 30 across and 2 down end at (700, 320), where the finger lifts at frame 111.
    // The distance expected is therefore the root of 300² + 20², about 300.67.
    for (int i = 1; i <= 10; ++i) line(100 + i, 0, "moved", 400 + 30 * i, 300 + 2 * i);
    line(111, 0, "ended", 700, 320);
    line(130, 0, "began", 600, 400);
    line(130, 1, "began", 700, 400);
    // Each finger moves 10 a frame in opposite directions, so the gap grows from 100 to 200 in
    // five frames while the middle stays at x 650.
    for (int i = 1; i <= 5; ++i) {
        line(130 + i, 0, "moved", 600 - 10 * i, 400);
        line(130 + i, 1, "moved", 700 + 10 * i, 400);
    }
    // Finger 0 comes first in the frame both lift. It went from 600 to 550, which is the second
    // swipe expected below: left, 50 long. Finger 1's lift must add no third.
    line(136, 0, "ended", 550, 400);
    line(136, 1, "ended", 750, 400);
    // Closing flushes the lines to disk before the game opens the file.
    script.close();
    // The last touch is at frame 136, so a cap of 150 leaves room for it to be handled.
    auto r = Play("--headless --frames 150 --trace - --input " + Path("gesture.jsonl") + " --data-dir " +
                  Path("g"));
    ASSERT_EQ(r.code, 0);
    const auto swipes = Named(r, "swipe"), pinches = Named(r, "pinch");
    ASSERT_EQ(swipes.size(), 2u);
    EXPECT_EQ(swipes[0]["frame"], 111);
    EXPECT_EQ(swipes[0]["direction"], "right");
    EXPECT_NEAR(swipes[0]["distance"].get<double>(), std::hypot(300.0, 20.0), 0.01);
    EXPECT_EQ(swipes[1]["frame"], 136) << "the first of the two fingers lifted";
    EXPECT_EQ(swipes[1]["direction"], "left");
    EXPECT_NEAR(swipes[1]["distance"].get<double>(), 50.0, 0.01);
    // Five frames of spreading must come out as one pinch with the whole change, not one for each
    // step.
    ASSERT_EQ(pinches.size(), 1u);
    EXPECT_NEAR(pinches[0]["distance"].get<double>(), 100.0, 0.01) << "the spread grew from 100 to 200";
}

TEST_F(InputE2eTest, AMalformedOrMissingInputFileIsAUsageErrorNamingTheLine) {
    std::ofstream(Path("bad.jsonl")) << R"({"frame":1,"id":0,"phase":"began","x":1,"y":2})"
                                        "\n"
                                     << R"({"frame":2,"id":0,"phase":"lifted","x":1,"y":2})"
                                        "\n";
    struct Case {
        std::string file;
        const char* says;
    } cases[] = {{Path("bad.jsonl"), "line 2: 'phase' must be"}, {Path("missing.jsonl"), "cannot read"}};
    for (const Case& c : cases) {
        PlumeE2e::PlumeChild child(
            {"--headless", "--frames", "5", "--input", c.file, "--data-dir", Path("c")});
        child.ReadAll();
        EXPECT_EQ(child.Wait(), 2) << c.file;
        EXPECT_NE(child.stderrText.find("plume: --input: "), std::string::npos) << child.stderrText;
        EXPECT_NE(child.stderrText.find(c.says), std::string::npos) << child.stderrText;
    }
    // Both cases were given this same data folder, so one check after the loop covers the two
    // runs.
    EXPECT_FALSE(fs::exists(Path("c"))) << "nothing ran";
}

}  // namespace
