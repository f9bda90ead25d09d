// Ads, consent and analytics as a whole run of the game shows them: the trace and the analytics
// files under --data-dir.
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

using PlumeE2e::PlumeRun;
using MoneyRun = PlumeRun;

// Runs plume with the trace on stdout; a frame cap keeps a stuck run from hanging the suite.
MoneyRun RunPlume(const std::string& args, const std::string& env = "", int frames = 40000) {
    return PlumeE2e::RunPlume("--headless --frames " + std::to_string(frames) + " --trace - " + args, env);
}

bool Is(const nlohmann::json& e, const char* event) {
    return e.value("event", "") == event;
}
bool IsAd(const nlohmann::json& e, const char* format, const char* what) {
    return Is(e, "adEvent") && e.value("format", "") == format && e.value("what", "") == what;
}
bool IsAnalytics(const nlohmann::json& e, const char* service, const char* kind, const char* name) {
    return Is(e, "analytics") && e.value("service", "") == service && e.value("kind", "") == kind &&
           e.value("name", "") == name;
}

template <typename P>
long Find(const std::vector<nlohmann::json>& ev, P pred, long from = 0) {
    for (long i = from; i < static_cast<long>(ev.size()); ++i)
        if (pred(ev[i])) return i;
    return -1;
}
template <typename P>
int CountOf(const std::vector<nlohmann::json>& ev, P pred) {
    int n = 0;
    for (const auto& e : ev) n += pred(e) ? 1 : 0;
    return n;
}

std::vector<nlohmann::json> ReadJsonLines(const fs::path& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

class MoneyE2eTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("plume-money-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(MoneyE2eTest, FourAutoplayedAttemptsShowBootServicesAndTheInterstitial) {
    const fs::path data = dir / "data";
    const MoneyRun r = RunPlume("--autoplay --stages 4 --data-dir " + data.string());
    ASSERT_EQ(r.code, 0);
    const auto& ev = r.events;
    ASSERT_GE(Find(ev, [](auto& e) { return Is(e, "quit"); }), 0);

    // Boot: consent, then the ad SDK, then the progress service's two boot events in that frame.
    const long consent = Find(ev, [](auto& e) { return Is(e, "consent"); });
    const long ads = Find(ev, [](auto& e) { return Is(e, "adsInitialized"); });
    const long design = Find(ev, [](auto& e) { return IsAnalytics(e, "progress", "design", "Boot"); });
    const long progression =
        Find(ev, [](auto& e) { return IsAnalytics(e, "progress", "progression", "BootProgress"); });
    ASSERT_GE(consent, 0);
    EXPECT_EQ(ev[consent]["status"], "notRequired");
    ASSERT_GT(ads, consent);
    ASSERT_GT(design, ads);
    ASSERT_GT(progression, design);
    EXPECT_EQ(ev[design]["frame"], ev[ads]["frame"]);
    EXPECT_EQ(ev[progression]["frame"], ev[ads]["frame"]);
    // The banner's load and show and the app service's boot event follow, in either order.
    const long bannerLoad = Find(ev, [](auto& e) { return IsAd(e, "banner", "loadRequested"); });
    const long bannerShown = Find(ev, [](auto& e) { return IsAd(e, "banner", "shown"); });
    const long appBoot = Find(ev, [](auto& e) { return IsAnalytics(e, "app", "event", "Boot"); });
    EXPECT_GT(bannerLoad, ads);
    EXPECT_GT(bannerShown, bannerLoad);
    EXPECT_GT(appBoot, ads);
    EXPECT_EQ(ev[appBoot]["parameters"], nlohmann::json({{"Boot", "Boot"}}));

    // The clear made while the saved stage is 3 is followed by an interstitial about 4 s later,
    // which the bot closes, and the next stage follows.
    const long thirdClear = Find(ev, [](auto& e) { return Is(e, "cleared") && e.value("saved", 0) == 3; });
    ASSERT_GE(thirdClear, 0) << "no clear at saved stage 3";
    long clearState = -1;
    for (long i = thirdClear; i >= 0 && clearState < 0; --i)
        if (Is(ev[i], "stateChanged") && ev[i].value("state", "") == "Clear") clearState = i;
    ASSERT_GE(clearState, 0);
    const long asked = Find(
        ev, [](auto& e) { return IsAd(e, "interstitial", "showRequested"); }, clearState);
    ASSERT_GT(asked, clearState);
    const double delay = ev[asked]["time"].get<double>() - ev[clearState]["time"].get<double>();
    EXPECT_NEAR(delay, 4.0, 0.1);
    const long shown = Find(
        ev, [](auto& e) { return IsAd(e, "interstitial", "shown"); }, asked);
    const long closed = Find(
        ev, [](auto& e) { return IsAd(e, "interstitial", "closed"); }, asked);
    const long completed = Find(
        ev, [](auto& e) { return Is(e, "stateChanged") && e.value("state", "") == "InterstatialCompleted"; },
        asked);
    const long next = Find(
        ev, [](auto& e) { return Is(e, "stageBuilt"); }, asked);
    ASSERT_GT(shown, asked);
    ASSERT_GT(closed, shown);
    EXPECT_GT(completed, closed);
    EXPECT_GT(next, completed);
    // Earlier clears (saved stages 1 and 2) show no interstitial.
    EXPECT_EQ(Find(ev, [](auto& e) { return IsAd(e, "interstitial", "showRequested"); }), asked);

    // Both analytics files hold their boot events.
    const auto app = ReadJsonLines(data / "analytics" / "app.jsonl");
    const auto progress = ReadJsonLines(data / "analytics" / "progress.jsonl");
    EXPECT_GE(CountOf(app, [](auto& l) { return l.value("name", "") == "Boot"; }), 1);
    EXPECT_GE(
        CountOf(progress,
                [](auto& l) { return l.value("kind", "") == "design" && l.value("name", "") == "Boot"; }),
        1);
    EXPECT_GE(CountOf(progress,
                      [](auto& l) {
                          return l.value("kind", "") == "progression" &&
                                 l.value("name", "") == "BootProgress" && l.value("status", "") == "Start";
                      }),
              1);
}

TEST_F(MoneyE2eTest, NoFillStillReachesFourAttemptsWithRetries) {
    const MoneyRun r = RunPlume("--autoplay --stages 4 --ad-fill 0 --data-dir " + (dir / "data").string());
    ASSERT_EQ(r.code, 0);
    const auto& ev = r.events;
    ASSERT_GE(Find(ev, [](auto& e) { return Is(e, "quit"); }), 0);
    EXPECT_GE(CountOf(ev, [](auto& e) { return Is(e, "stageBuilt"); }), 4);
    EXPECT_GE(CountOf(ev, [](auto& e) { return IsAd(e, "interstitial", "loadFailed"); }), 2);
    EXPECT_GE(CountOf(ev, [](auto& e) { return IsAd(e, "interstitial", "loadRequested"); }), 3);
    EXPECT_GE(CountOf(ev, [](auto& e) { return IsAd(e, "banner", "loadFailed"); }), 2);
    EXPECT_GE(CountOf(ev, [](auto& e) { return IsAd(e, "banner", "loadRequested"); }), 3);
    EXPECT_EQ(CountOf(ev, [](auto& e) { return IsAd(e, "interstitial", "shown"); }), 0);
    EXPECT_EQ(CountOf(ev, [](auto& e) { return IsAd(e, "banner", "shown"); }), 0);
    // Retries are 2 s apart, never a tight loop.
    double last = -10;
    for (const auto& e : ev) {
        if (!IsAd(e, "interstitial", "loadRequested")) continue;
        const double t = e["time"].get<double>();
        EXPECT_GE(t - last, 0.0);
        if (last >= 0 && t - last < 1.9) {
            // Only a close may ask at once; with no fill nothing is ever shown or closed.
            ADD_FAILURE() << "interstitial reload after " << (t - last) << " s";
        }
        last = t;
    }
}

TEST_F(MoneyE2eTest, DebugBuildShowsTheConsoleOptionsPage) {
    MoneyRun debug;
    auto shoot = [&](const std::string& name, const std::string& env) {
        const std::string shot = (dir / (name + ".png")).string();
        debug = RunPlume("--debug --screenshot " + shot + " --data-dir " + (dir / name).string(), env, 90);
        EXPECT_EQ(debug.code, 0) << name;
        return PlumeE2e::PngImage::Load(shot);
    };
    const auto console = shoot("console", "PLUME_DEBUG_CONSOLE_PAGE=Console");
    const auto closed = shoot("closed", "");
    const auto options = shoot("options", "PLUME_DEBUG_CONSOLE_PAGE=Options");
    ASSERT_EQ(options.width, 1334);
    // The panel's title bar runs across the top in Dear ImGui's dark title blue; closed, the game shows.
    auto titleBlue = [](long c) { return c >= 0 && (c & 0xFF) > 0x60 && (c >> 16) < 0x50; };
    EXPECT_TRUE(titleBlue(options.At(400, 12))) << std::hex << options.At(400, 12);
    EXPECT_FALSE(titleBlue(closed.At(400, 12))) << std::hex << closed.At(400, 12);
    // The options page is not the log page: its rows of buttons and fields stand where the log has text.
    int differing = 0;
    for (int y = 90; y < 300; y += 3)
        for (int x = 10; x < 600; x += 3) differing += options.At(x, y) != console.At(x, y);
    EXPECT_GT(differing, 1000);
    const MoneyRun& r = debug;
    // Release builds leave the social SDK on; debug builds do not touch it.
    EXPECT_EQ(CountOf(r.events, [](auto& e) { return Is(e, "socialInitialized"); }), 0);
    const MoneyRun release = RunPlume("--no-debug --data-dir " + (dir / "data2").string(), "", 90);
    ASSERT_EQ(release.code, 0);
    EXPECT_EQ(CountOf(release.events, [](auto& e) { return Is(e, "socialInitialized"); }), 1);
}

}  // namespace
