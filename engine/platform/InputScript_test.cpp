/*
 * Checks touch scripts in both directions: text parsed into lines, and live touches recorded and
 * played back. The parser tests compare good and bad text with the expected lines or message. The
 * round trip injects touches, records each frame to a file, loads that file into a player and
 * compares a text picture of each frame from both runs. Input is global, so it is reset around
 * each test and between recording and replay, and injections come before the BeginFrame of their
 * frame.
 */
#include "engine/platform/InputScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include <fmt/format.h>
#include <random>

#include "engine/platform/FileUtil.h"

namespace Engine {
namespace {

using Line = InputScript::Line;

// Touches left down by one test would show up in the next without the resets. Folders made by Dir
// go in the destructor, so a failed assertion leaves none behind.
struct InputScriptTest : ::testing::Test {
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
    std::filesystem::path Dir() {
        auto d = std::filesystem::temp_directory_path() /
                 ("input-script-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(d);
        dirs.push_back(d);
        return d;
    }
    ~InputScriptTest() override {
        std::error_code ec;
        // The error_code overload does not throw for a file system error, which would end the
        // process if it left a destructor.
        for (auto& d : dirs) std::filesystem::remove_all(d, ec);
    }
    std::vector<std::filesystem::path> dirs;
};

TEST_F(InputScriptTest, MalformedLinesAreNamedByNumber) {
    // A valid line put in front moves the error to a later line. Blank lines count too: in the
    // third case the valid line is 1, the blank one 2, the error 3.
    const std::string ok = R"({"frame":1,"id":0,"phase":"began","x":1,"y":2})";
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"not json", "line 1: not valid JSON"},
        {ok + "\n[1, 2]", "line 2: not a JSON object"},
        {ok + "\n\n" + R"({"frame":2,"id":0,"phase":"moved","x":1})", "line 3: missing field 'y'"},
        {R"({"frame":1,"id":0,"phase":"began","x":1,"y":2,"z":3})", "line 1: unknown field 'z'"},
        {R"({"frame":0,"id":0,"phase":"began","x":1,"y":2})", "line 1: 'frame' must be a whole number"},
        {R"({"frame":1.5,"id":0,"phase":"began","x":1,"y":2})", "line 1: 'frame' must be a whole number"},
        {R"({"frame":1,"id":-1,"phase":"began","x":1,"y":2})", "line 1: 'id' must be"},
        {R"({"frame":1,"id":0,"phase":"pressed","x":1,"y":2})", "line 1: 'phase' must be"},
        {R"({"frame":1,"id":0,"phase":"began","x":"1","y":2})", "line 1: 'x' must be"},
        {R"({"frame":1,"id":0,"phase":"began","x":1,"y":2e7})", "line 1: 'y' must be"},
        // Valid JSON, but no float holds it.
        {R"({"frame":1,"id":0,"phase":"began","x":1e300,"y":2})",
         "line 1: a number is out of range (number overflow parsing '1e300')"},
        // Refused before parsing, as by every JSON reader: no memory taken for the levels.
        {std::string(1'000'000, '['), "line 1: nested deeper than 256 levels"},
        {R"({"frame":3,"id":0,"phase":"began","x":1,"y":2})"
         "\n"
         R"({"frame":2,"id":1,"phase":"began","x":1,"y":2})",
         "line 2: frame 2 comes after frame 3"},
        {ok + "\n" + R"({"frame":1,"id":0,"phase":"moved","x":1,"y":2})",
         "line 2: finger 0 has two lines in frame 1"},
        {ok + "\n" + R"({"frame":2,"id":0,"phase":"began","x":1,"y":2})", "line 2: finger 0 begins again"},
        {R"({"frame":1,"id":4,"phase":"moved","x":1,"y":2})", "line 1: finger 4 is moved but has not begun"},
        {ok + "\n" +
             R"({"frame":2,"id":0,"phase":"ended","x":1,"y":2})"
             "\n" +
             R"({"frame":3,"id":0,"phase":"stationary","x":1,"y":2})",
         "line 3: finger 0 is stationary but has not begun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The output starts with one unrelated line, so a parser that cleared it, or appended the
        // good lines before the error, would change the size from 1.
        std::vector<Line> out{{9, 9, TouchPhase::Moved, {9, 9}}};
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, out, error));
        // A search from position 0 backwards can match only at the start, so the table may give
        // just the beginning of a message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(out.size(), 1u) << "nothing is taken from a bad file";
    }
    std::vector<Line> out;
    std::string error;
    EXPECT_TRUE(InputScript::Parse(ok + "\r\n  \n", out, error)) << error;
    EXPECT_EQ(out, (std::vector<Line>{{1, 0, TouchPhase::Began, {1, 2}}}));
    EXPECT_FALSE(InputScript::Load((Dir() / "missing.jsonl").string(), out, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// Drives Input with `script` (frame -> injections), records each frame, replays the recording in a
// fresh Input and returns both frame-by-frame pictures of the touches.
TEST_F(InputScriptTest, ARecordingReplaysTheSameTouchesPhasesAndDeltas) {
    // One third has no exact float form, so with 123.456 and 1e-3 it exposes digits lost on the
    // way through the file.
    const float third = 1.0f / 3.0f;
    std::map<int, std::function<void()>> script{
        {1,
         [] {
             Input::InjectPress(7, {100.25f, 200.5f});
         }},
        {2,
         [&] {
             Input::InjectMove(7, {123.456f, 200.5f + third});
         }},
        {3,
         [] {
             Input::InjectPress(1, {5, 5});
         }},  // a second finger joins
        {4,
         [] {
             Input::InjectMove(1, {6, 5});
             Input::InjectMove(7, {130, 190});
             Input::InjectMove(7, {131.75f, 189});  // two moves in one frame add up
         }},
        // frame 5: nothing happens (both stationary)
        {6,
         [] {
             Input::InjectRelease(7, {132, 189});
             Input::InjectCancel(1, {7, 5});
         }},
        {7,
         [] {
             // Both injections precede the same BeginFrame. Frame 7 shows the press and the
             // release waits, so neither phase is lost.
             Input::InjectPress(7, {1e-3f, 749.9f});    // the same finger again, next frame
             Input::InjectRelease(7, {1e-3f, 749.9f});  // held over to frame 8
         }},
    };
    // fmt prints a float in the shortest form that reads back as the same value, so equal pictures
    // mean equal numbers, not close ones. In frame 4 finger 7 goes from x 123.456 to 131.75 in two
    // moves, a delta of about 8.294.
    auto picture = [](int64_t frame) {
        std::string s = std::to_string(frame) + ":";
        for (const Touch& t : Input::RawTouches())
            s += fmt::format(" {}/{}/{},{}/{},{}", t.fingerId, InputScript::PhaseName(t.phase), t.position.x,
                             t.position.y, t.deltaPosition.x, t.deltaPosition.y);
        return s;
    };
    const std::string path = (Dir() / "touches.jsonl").string();
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, error)) << error;
    std::vector<std::string> original;
    for (int64_t frame = 1; frame <= 10; ++frame) {
        // Indexing a map adds an empty function for a frame without an entry, and calling that
        // throws, hence the count first.
        if (script.count(int(frame))) script[int(frame)]();
        Input::BeginFrame();
        recorder.Record(frame, Input::RawTouches());
        original.push_back(picture(frame));
    }
    ASSERT_TRUE(recorder.Close(error)) << error;

    std::vector<Line> lines;
    ASSERT_TRUE(InputScript::Load(path, lines, error)) << error;
    EXPECT_EQ(lines.size(), recorder.LineCount());
    Input::Reset();
    InputPlayer player(lines);
    std::vector<std::string> replayed;
    for (int64_t frame = 1; frame <= 10; ++frame) {
        player.Inject(frame);
        Input::BeginFrame();
        replayed.push_back(picture(frame));
    }
    EXPECT_EQ(replayed, original);
    EXPECT_TRUE(player.Finished());
    // Index 5 is frame 6, as frames count from 1. Without these checks two runs that both lacked
    // the endings would still compare equal.
    EXPECT_NE(original[5].find("7/ended"), std::string::npos);
    EXPECT_NE(original[5].find("1/canceled"), std::string::npos);
    EXPECT_NE(original[7].find("7/ended"), std::string::npos);
}

TEST_F(InputScriptTest, FingersDownAtOnceAreLimitedWhileManyInTurnAreNot) {
    auto line = [](int64_t frame, int id, const char* phase) {
        return InputScript::Format(
            {frame, id, phase[0] == 'b' ? TouchPhase::Began : TouchPhase::Ended, {1, 2}});
    };
    // 100,000 fingers in one frame: the reader stops at the first past the limit.
    std::string crowd;
    for (int id = 0; id < 100'000; ++id) crowd += line(1, id, "began") + "\n";
    std::vector<Line> out;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(crowd, out, error));
    EXPECT_EQ(error, "line 33: more than 32 fingers down at once");

    // As many at once as allowed, then each lifted and another put down, 100,000 times.
    std::string turns;
    for (int id = 0; id < int(InputScript::MaxFingersDown); ++id) turns += line(1, id, "began") + "\n";
    // Step i lifts finger i and puts down finger i + 32 in one frame: for i = 0, finger 0 ends and
    // 32 begins in frame 2. The ended line must come first: it takes the count from 32 to 31,
    // which leaves room for the new finger.
    for (int i = 0; i < 100'000; ++i) {
        turns += line(2 + i, i, "ended") + "\n";
        turns += line(2 + i, i + int(InputScript::MaxFingersDown), "began") + "\n";
    }
    ASSERT_TRUE(InputScript::Parse(turns, out, error)) << error;
    EXPECT_EQ(out.size(), InputScript::MaxFingersDown + 200'000);
}

// Dir creates only the outer folder, so the two folders below it do not exist and the open has to
// fail.
TEST_F(InputScriptTest, RecorderRefusesAPlaceItCannotWrite) {
    InputRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.Open((Dir() / "no" / "such" / "dir.jsonl").string(), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    EXPECT_FALSE(recorder.IsOpen());
}

}  // namespace
}  // namespace Engine
