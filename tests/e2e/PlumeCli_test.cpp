// The `plume` executable as other programs see it: exit codes, stdout, the trace and screenshots.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include "tests/e2e/PlumeProcess.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
using Run = PlumeE2e::PlumeRun;
using PlumeE2e::PngSize;

Run Plume(const std::string& args, const std::string& env = "") {
    return PlumeE2e::RunPlume(args, env);
}

class PlumeCliTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("plume-cli-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};
}  // namespace

TEST_F(PlumeCliTest, HeadlessTraceOnStdoutHoldsOnlyEvents) {
    auto r = Plume("--headless --frames 120 --trace - --data-dir " + (dir / "data").string());
    ASSERT_EQ(r.code, 0);
    std::istringstream lines(r.out);
    std::string line;
    long long lastFrame = -1;
    bool loaded = false, quit = false;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        ASSERT_TRUE(j["frame"].is_number_integer() && j["time"].is_number() && j["event"].is_string())
            << line;
        EXPECT_GE(j["frame"].get<long long>(), lastFrame);
        lastFrame = j["frame"];
        if (j["event"] == "sceneLoaded") loaded = true;
        if (j["event"] == "quit") quit = true;
        EXPECT_NE(j["event"], "log") << line;  // no warnings or errors in a plain run
    }
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(quit);
    EXPECT_EQ(lastFrame, 120);
}

// The boot reaches the main game: the events of the start-up, in this order, other events between.
TEST_F(PlumeCliTest, BootReachesTheMainGameInOrder) {
    auto r = Plume("--headless --frames 600 --trace - --data-dir " + (dir / "data").string());
    ASSERT_EQ(r.code, 0);
    std::vector<std::pair<std::string, nlohmann::json>> wanted = {
        {"sceneLoaded", {{"scene", "Boot"}, {"mode", "Single"}}},
        {"startupListLoaded", {}},
        {"gameManagerInitialized", {{"frameRate", 60}}},
        {"sceneLoaded", {{"scene", "Boot"}, {"mode", "Single"}}},
        {"bootInitialized", {}},
        {"sceneChangeRequested", {{"scene", "MainGame"}}},
        {"sceneLoaded", {{"scene", "MainGame"}, {"mode", "Single"}}},
        {"sceneLoaded", {{"scene", "MainGameUi"}, {"mode", "Additive"}}},
    };
    size_t next = 0;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        if (j["event"] == "log") {
            EXPECT_NE(j["level"], "error") << line;
        }
        if (next == wanted.size() || j["event"] != wanted[next].first) continue;
        bool match = true;
        for (auto& [k, v] : wanted[next].second.items()) match &= j.contains(k) && j[k] == v;
        if (match) ++next;
    }
    EXPECT_EQ(next, wanted.size()) << "stopped before " << (next < wanted.size() ? wanted[next].first : "");
}

TEST_F(PlumeCliTest, ScreenshotHasTheProfileSize) {
    struct Case {
        const char* device;
        int w, h;
    } cases[] = {{"desktop", 1334, 750},
                 {"phone", 1920, 1080},
                 {"phone-notch", 1920, 887},
                 {"tablet", 1920, 1440},
                 {"wide", 1920, 863}};  // the game caps the longer side at 1920 on its first frame
    for (auto& c : cases) {
        std::string png = (dir / (std::string(c.device) + ".png")).string();
        auto r = Plume(std::string("--headless --frames 3 --device ") + c.device + " --screenshot " + png);
        ASSERT_EQ(r.code, 0) << c.device;
        EXPECT_EQ(PngSize(png), std::make_pair(c.w, c.h)) << c.device;
    }
}

// Headless runs draw only the frames a picture needs: a run that ends by its attempt count, not
// at a known frame, still leaves a picture of its last frame.
TEST_F(PlumeCliTest, ScreenshotOfARunThatEndsByItsAttemptCount) {
    std::string png = (dir / "stages.png").string();
    auto r = Plume("--headless --autoplay --stages 1 --frames 5000 --data-dir " + (dir / "data").string() +
                   " --screenshot " + png);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(PngSize(png), std::make_pair(1334, 750));
}

TEST_F(PlumeCliTest, ExitCodesAndStdout) {
    EXPECT_EQ(Plume("--frames nope").code, 2);
    EXPECT_EQ(Plume("--device toaster").code, 2);
    EXPECT_EQ(Plume("--what").code, 2);
    auto v = Plume("--version");
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.rfind("plume ", 0), 0u);
    auto l = Plume("--device list", "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(l.code, 0);
    EXPECT_NE(l.out.find("tablet 2048x1536"), std::string::npos);
    EXPECT_EQ(Plume("--help", "env -u DISPLAY -u WAYLAND_DISPLAY").code, 0);
    // A data folder that is a file: one line saying so, exit 1.
    const std::string file = (dir / "file").string();
    std::ofstream(file) << "x";
    PlumeE2e::PlumeChild notAFolder({"--headless", "--frames", "1", "--data-dir", file});
    notAFolder.ReadAll();
    EXPECT_EQ(notAFolder.Wait(), 1);
    EXPECT_EQ(notAFolder.stderrText, "plume: the data folder '" + file + "' is not a folder\n");
    // A window without a display: says so (on stderr) and fails.
    auto w = Plume("--frames 1", "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(w.code, 1);
    EXPECT_TRUE(w.out.empty());
}

// A signal ends the run in order: every trace line whole, `quit` last, exit 0.
TEST_F(PlumeCliTest, TermAndIntEndTheRunInOrder) {
    for (int sig : {SIGTERM, SIGINT}) {
        const std::string trace = (dir / ("signal-" + std::to_string(sig) + ".jsonl")).string();
        PlumeE2e::PlumeChild run({"--headless", "--trace", trace, "--data-dir", (dir / "data").string()});
        ASSERT_TRUE(run.WaitForLine("Title")) << run.stderrText;  // the game is in its frame loop
        run.Signal(sig);
        EXPECT_EQ(run.Wait(), 0) << "signal " << sig << " ended it by " << run.termSignal;
        std::ifstream in(trace);
        std::string line, last;
        int lines = 0;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            ASSERT_TRUE(j.is_object()) << line;
            last = j.value("event", "");
            ++lines;
        }
        EXPECT_GT(lines, 5);
        EXPECT_EQ(last, "quit") << "signal " << sig;
    }
}

// A second plume on a data folder in use refuses in one line (headless too); another folder is free.
TEST_F(PlumeCliTest, ASecondPlumeOnTheSameDataFolderRefuses) {
    const std::string data = (dir / "data").string();
    PlumeE2e::PlumeChild first({"--headless", "--data-dir", data});
    ASSERT_TRUE(first.WaitForLine("Title")) << first.stderrText;
    PlumeE2e::PlumeChild second({"--headless", "--frames", "1", "--data-dir", data});
    second.ReadAll();
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_EQ(second.stderrText, "plume: the data folder '" + data +
                                     "' is in use by another plume (process " + std::to_string(first.Pid()) +
                                     ")\n");
    EXPECT_EQ(Plume("--headless --frames 1 --data-dir " + (dir / "other").string()).code, 0);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(Plume("--headless --frames 1 --data-dir " + data).code, 0);
}

// One headless command with a fixed seed and delta gives the same trace, byte for byte, with or
// without a screenshot (each run on a fresh data folder, so both start from the same save).
TEST_F(PlumeCliTest, AFixedSeedAndDeltaGiveTheSameTraceWithOrWithoutAScreenshot) {
    const std::string command = "--headless --seed 7 --fixed-dt 0.02 --stages 3 --autoplay --trace -";
    auto plain = Plume(command + " --data-dir " + (dir / "a").string());
    auto shot =
        Plume(command + " --data-dir " + (dir / "b").string() + " --screenshot " + (dir / "s.png").string());
    ASSERT_EQ(plain.code, 0);
    ASSERT_EQ(shot.code, 0);
    EXPECT_EQ(PngSize((dir / "s.png").string()), std::make_pair(1334, 750));
    EXPECT_GT(plain.events.size(), 50u);
    EXPECT_EQ(plain.out, shot.out);
}

// --debug-menu opens the menu only in debug mode; without it the run says why and goes on.
TEST_F(PlumeCliTest, DebugMenuOpensOnlyWithDebugMode) {
    auto opened = [](const PlumeE2e::PlumeRun& r) {
        int n = 0;
        for (const auto& e : r.events)
            n += e["event"] == "debugMenu" && e["what"] == "opened" && e["key"] == "DebugMenu";
        return n;
    };
    auto warned = [](const PlumeE2e::PlumeRun& r) {
        for (const auto& e : r.events)
            if (e["event"] == "log" &&
                e["message"].get<std::string>().find("--debug-menu") != std::string::npos)
                return true;
        return false;
    };
    const std::string common = "--headless --frames 30 --trace - --data-dir " + (dir / "data").string();
    auto on = Plume(common + " --debug --debug-menu");
    ASSERT_EQ(on.code, 0);
    EXPECT_EQ(opened(on), 1);
    EXPECT_FALSE(warned(on));
    auto off = Plume(common + " --no-debug --debug-menu");
    ASSERT_EQ(off.code, 0);
    EXPECT_EQ(opened(off), 0);
    EXPECT_TRUE(warned(off));
}

// A damaged font (bound over the installed one in a private mount namespace, so the system is not
// touched) is an error naming the file; the game runs on, in a picture and with the debug interface.
TEST_F(PlumeCliTest, ADamagedFontIsAnErrorAndTheGameGoesOn) {
    const fs::path fonts = "/usr/share/fonts/truetype/vlgothic";
    if (::getuid() != 0 || !fs::is_directory(fonts))
        GTEST_SKIP() << "needs root (for unshare -m) and the font";
    const std::string noise((dir / "noise.ttf").string()), empty((dir / "empty.ttf").string());
    std::ofstream(noise, std::ios::binary) << std::string(3000, '\x5a');
    std::ofstream(empty, std::ios::binary).flush();
    // Every face of the family, so the test holds whichever one the game uses.
    auto wrap = [&](const std::string& damaged) {
        return "unshare -m sh -c 'for f in " + fonts.string() + "/*.ttf; do mount --bind " + damaged +
               " \"$(readlink -f \"$f\")\" || exit 97; done; exec \"$0\" \"$@\"'";
    };
    if (std::system((wrap(empty) + " /bin/true 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no private mount namespace";
    for (const std::string& damaged : {noise, empty}) {
        SCOPED_TRACE(damaged);
        const std::string png = damaged + ".png";
        auto r = Plume("--headless --debug --frames 60 --trace - --screenshot " + png + " --data-dir " +
                           (dir / "data").string(),
                       wrap(damaged));
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(PngSize(png), std::make_pair(1334, 750));
        int fontErrors = 0;
        for (const auto& e : r.events)
            if (e["event"] == "log" && e["level"] == "error") {
                const std::string m = e["message"];
                EXPECT_NE(m.find("cannot use"), std::string::npos) << m;
                fontErrors += m.find(fonts.string()) != std::string::npos;
            }
        EXPECT_EQ(fontErrors, 2);  // the game's text and the debug interface's, once each
    }
}

// The boot makes the network manager and its device identity, which then idles: nothing is sent.
TEST_F(PlumeCliTest, TheNetworkManagerIsMadeAtBootAndIdles) {
    for (bool first : {true, false}) {
        auto r = Plume("--headless --frames 60 --trace - --data-dir " + (dir / "data").string());
        ASSERT_EQ(r.code, 0);
        int initialized = 0;
        for (const auto& e : r.events) {
            if (e["event"] == "networkInitialized") {
                ++initialized;
                EXPECT_EQ(first, e["uuidCreated"]);
            }
            for (const char* sent : {"netRequest", "netResponse", "netSucceeded", "netError"})
                EXPECT_NE(sent, e["event"]);
        }
        EXPECT_EQ(1, initialized);
    }
}
