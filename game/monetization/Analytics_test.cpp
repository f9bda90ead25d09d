#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/rx/MainThreadDispatcher.h"
#include "game/core/Define.h"
#include "game/monetization/MonetizationTestSupport.h"
#include "game/monetization/ReviewManager.h"
#include "lib/diagnostics/ZelkDebug.h"

namespace Plume::Testing {
namespace {

using AnalyticsTest = MonetizationTest;
using App = AppAnalyticsManager;
using Progress = ProgressAnalyticsManager;

// Each line holds one JSON document, and a malformed line throws and so fails the test. A file
// that cannot be opened gives an empty vector, which is why callers check the size before
// indexing.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// Keeps the order of emission, so tests can address entries by index.
std::vector<nlohmann::json> AnalyticsTrace() {
    std::vector<nlohmann::json> out;
    for (const auto& e : Engine::Trace::Captured())
        if (e.value("event", "") == "analytics") out.push_back(e);
    return out;
}

// Steps frames because the posted callback runs only while the main thread is being stepped. It
// gives up after 300 rounds of at least a millisecond each and returns the flag, so a missing
// answer fails the caller's assertion instead of hanging. A plain bool is enough since the
// callback writes it on this same thread.
bool WaitInitialized(Engine::Testing::EngineHarness& h, bool* flag) {
    for (int i = 0; i < 300 && !*flag; ++i) {
        h.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the SDK's own thread
    }
    return *flag;
}

TEST_F(AnalyticsTest, SendsBeforeInitializationDoNothing) {
    // The debug log is shared by the whole process, so it is emptied before its contents are
    // compared.
    Zelk::ZelkDebug::BasicLogObject().Clear();
    App::SendBootEvent();
    App::SendGameWinEvent();
    App::SendScoreEvent(3);
    Progress::SendBootEvent();
    Progress::SendWinStreak(2);
    Progress::SetDimension("x");
    EXPECT_TRUE(AnalyticsTrace().empty());
    EXPECT_TRUE(Zelk::ZelkDebug::BasicLogObject().Logs().empty());
    // Not even the folder may exist, which shows that the early sends never reached the file
    // writer.
    EXPECT_FALSE(std::filesystem::exists(dataDir + "/analytics"));
}

TEST_F(AnalyticsTest, AppInitializationOnTheMainThreadThenBoot) {
    Zelk::ZelkDebug::BasicLogObject().Clear();
    bool done = false;
    // A default-constructed id matches no running thread, so the comparison below also fails if
    // the callback never ran.
    std::thread::id ranOn;
    App::Initialize([&] {
        done = true;
        ranOn = std::this_thread::get_id();
        // Sending from inside the callback works only if the service already counts as initialized
        // when it calls back.
        App::SendBootEvent();
    });
    ASSERT_TRUE(WaitInitialized(*harness, &done));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(App::IsInitialized());
    const auto lines = ReadLines(dataDir + "/analytics/app.jsonl");
    // The app-open event is logged before the callback runs, so it comes first and Boot second.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "app_open");
    EXPECT_EQ(lines[1]["name"], "Boot");
    EXPECT_EQ(lines[1]["parameters"], nlohmann::json({{"Boot", "Boot"}}));
    const auto& logs = Zelk::ZelkDebug::BasicLogObject().Logs();
    // One line for the initialization, then one on each side of the Boot send.
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0], "AppAnalytics Initialized.");
    EXPECT_EQ(logs[1], "●AppAnalytics\u3000Boot送信前");
    EXPECT_EQ(logs[2], "●AppAnalytics\u3000Boot送信後");
    const auto trace = AnalyticsTrace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[1]["service"], "app");
    EXPECT_EQ(trace[1]["kind"], "event");
    EXPECT_EQ(trace[1]["parameters"], nlohmann::json({{"Boot", "Boot"}}));
}

TEST_F(AnalyticsTest, AppEventVocabulary) {
    bool done = false;
    App::Initialize([&] { done = true; });
    ASSERT_TRUE(WaitInitialized(*harness, &done));
    App::SendGameWinEvent();
    App::SendGameLoseEvent();
    App::SendScoreEvent(42);
    App::SendResultButtonEvent();
    // A value of 2 to the power 40 does not fit in 32 bits, so any narrowing on the way to the
    // file would show. The int64_t operand is needed because shifting a plain int that far is
    // undefined.
    App::SendLongEvent(App::EventCategory::GameScene, App::ParameterNameType::WinStreak, int64_t{1} << 40);
    App::SendDoubleEvent(App::EventCategory::ResultScene, App::ParameterNameType::Score, 2.5);
    App::SendStringEvent(App::EventCategory::GameScene, App::ParameterNameType::ClickButton, "Title");
    const auto lines = ReadLines(dataDir + "/analytics/app.jsonl");
    // Seven sends plus the app-open event, which sits at index 0; the loop below therefore
    // compares against index i + 1.
    ASSERT_EQ(lines.size(), 8u);
    const std::vector<std::pair<std::string, nlohmann::json>> expected{
        {"GameScene", {{"Result", "Win"}}},
        {"GameScene", {{"Result", "Lose"}}},
        {"GameScene", {{"Score", 42}}},
        {"ResultScene", {{"ClickButton", "Next"}}},
        {"GameScene", {{"WinStreak", 1LL << 40}}},
        {"ResultScene", {{"Score", 2.5}}},
        {"GameScene", {{"ClickButton", "Title"}}}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i + 1]["name"], expected[i].first) << i;
        EXPECT_EQ(lines[i + 1]["parameters"], expected[i].second) << i;
    }
}

TEST_F(AnalyticsTest, FailedDependencyCheckSkipsEverySend) {
    Zelk::ZelkDebug::BasicLogObject().Clear();
    Sdk::Analytics::AppEventsStandIn()->dependencyStatus =
        Sdk::Analytics::DependencyStatus::UnavailableMissing;
    bool initialized = false, failed = false;
    App::Initialize([&] { initialized = true; }, [&] { failed = true; });
    // Waits for the error callback, since the success callback must never run here.
    ASSERT_TRUE(WaitInitialized(*harness, &failed));
    EXPECT_FALSE(initialized);
    EXPECT_FALSE(App::IsInitialized());
    App::SendBootEvent();
    App::SendGameWinEvent();
    EXPECT_FALSE(std::filesystem::exists(dataDir + "/analytics/app.jsonl"));
    const auto& logs = Zelk::ZelkDebug::BasicLogObject().Logs();
    // The single line is the initialization error. The two sends return before they log anything.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "<color=red>AppAnalytics Initialization Error.</color>");
}

TEST_F(AnalyticsTest, ThrowingSdkIsLoggedAndTheGameGoesOn) {
    Zelk::ZelkDebug::BasicLogObject().Clear();
    // Makes every LogEvent call throw, starting with the app-open event sent during
    // initialization.
    Sdk::Analytics::AppEventsStandIn()->throwOnLog = "network down";
    bool done = false;
    App::Initialize([&] {
        done = true;
        App::SendBootEvent();
    });
    ASSERT_TRUE(WaitInitialized(*harness, &done));
    EXPECT_TRUE(App::IsInitialized());
    App::SendGameWinEvent();
    const std::vector<std::string> logs(Zelk::ZelkDebug::BasicLogObject().Logs().begin(),
                                        Zelk::ZelkDebug::BasicLogObject().Logs().end());
    // The app-open failure gives two lines, a context line and the exception's text, and does not
    // undo the initialization. Boot logs its first line and then the error, as the throw skips the
    // closing line. The win event adds the last error.
    const std::vector<std::string> expected{
        "AppAnalytics Initialized.",
        "<color=red>AppAnalytics: logging the app-open event failed.</color>",
        "<color=red>network down</color>",
        "●AppAnalytics\u3000Boot送信前",
        "<color=red>network down</color>",
        "<color=red>network down</color>"};
    EXPECT_EQ(logs, expected);
}

TEST_F(AnalyticsTest, UnwritableFileIsLoggedOnceAndNeverThrows) {
    std::filesystem::create_directories(dataDir);
    // A regular file with the folder's name keeps the folder from being created, so no line can be
    // written.
    std::ofstream(dataDir + "/analytics") << "a file where the folder should be";
    Engine::Log::ResetCounts();
    Progress::Initialize();
    EXPECT_NO_THROW(Progress::SendBootEvent());
    EXPECT_NO_THROW(Progress::SendWinEvent());
    // Boot and Win write two records each, so four writes fail but only the first is reported,
    // while all four records still reach the trace.
    EXPECT_EQ(Engine::Log::ErrorCount(), 1);
    // The trace still says what was sent.
    EXPECT_EQ(AnalyticsTrace().size(), 4u);
}

// The device /dev/full opens normally and fails writes with a disk-full error, so this reaches the
// failure after a successful open. Systems without it skip the test.
TEST_F(AnalyticsTest, FullDiskIsLoggedAndTheNextWriteTriesAgain) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    std::filesystem::create_directories(dataDir + "/analytics");
    // The link makes the service write to the device under its usual file name. Removing it later
    // deletes only the link.
    std::filesystem::create_symlink("/dev/full", dataDir + "/analytics/progress.jsonl");
    Engine::Log::ResetCounts();
    Progress::Initialize();
    EXPECT_NO_THROW(Progress::SendBootEvent());
    EXPECT_EQ(Engine::Log::ErrorCount(), 1);  // once, not per line
    // Room again: the next line goes in, and a later failure is reported anew.
    std::filesystem::remove(dataDir + "/analytics/progress.jsonl");
    Progress::SendWinEvent();
    // Both records of the win event went into a new ordinary file; the two Boot records lost
    // earlier are not written again.
    EXPECT_EQ(ReadLines(dataDir + "/analytics/progress.jsonl").size(), 2u);
    std::filesystem::remove(dataDir + "/analytics/progress.jsonl");
    std::filesystem::create_symlink("/dev/full", dataDir + "/analytics/progress.jsonl");
    Progress::SendWinEvent();
    // The successful write in between ended the first failure, so this one is reported again and
    // the count goes from 1 to 2.
    EXPECT_EQ(Engine::Log::ErrorCount(), 2);
}

TEST_F(AnalyticsTest, ProgressVocabulary) {
    Progress::Initialize();
    Progress::SendBootEvent();
    Progress::SendLoseEvent();
    // The streak is padded to two digits in the progression name: 7 gives WinStreak_07, 123 keeps
    // its three digits, and -3 gives WinStreak_-03 with the sign ahead of the padding.
    Progress::SendWinStreak(7);
    Progress::SendWinStreak(123);
    Progress::SendWinStreak(-3);
    Progress::SendNextButtonEvent();
    Progress::SetDimension("stage-3");
    Progress::SendChangeNameButtonEvent();
    const auto lines = ReadLines(dataDir + "/analytics/progress.jsonl");
    // Each record is flattened to kind:name:status. Design records have no status, so they end in
    // a bare colon.
    std::vector<std::string> got;
    for (const auto& l : lines)
        got.push_back(l["kind"].get<std::string>() + ":" + l["name"].get<std::string>() + ":" +
                      l.value("status", ""));
    const std::vector<std::string> expected{"design:Boot:",
                                            "progression:BootProgress:Start",
                                            "design:Win:",
                                            "progression:Lose:Complete",
                                            "design:WinStreak:",
                                            "progression:WinStreak_07:Complete",
                                            "design:WinStreak:",
                                            "progression:WinStreak_123:Complete",
                                            "design:WinStreak:",
                                            "progression:WinStreak_-03:Complete",
                                            "design:NextButton:",
                                            "progression:NextButton:Start",
                                            "design:ChangeNameButton:",
                                            "progression:ChangeNameButton:Start"};
    EXPECT_EQ(got, expected);
    // The dimension was set just before the last send, writes no record of its own and is carried
    // by the records that follow.
    EXPECT_EQ(lines.back()["dimension01"], "stage-3");
    const auto trace = AnalyticsTrace();
    // One trace entry per written line, so the same index means the same record in both.
    ASSERT_EQ(trace.size(), lines.size());
    EXPECT_EQ(trace[1]["service"], "progress");
    EXPECT_EQ(trace[1]["kind"], "progression");
    EXPECT_EQ(trace[1]["parameters"], nlohmann::json({{"status", "Start"}}));
}

TEST_F(AnalyticsTest, ReviewOpensTheStorePage) {
    ReviewManager::Instance()->ShowRequestReview();
    // Counted so that a second opening fails the test as surely as none at all.
    int opened = 0;
    for (const auto& e : Engine::Trace::Captured())
        if (e.value("event", "") == "urlOpened") {
            ++opened;
            EXPECT_EQ(e["url"], Define::ANDROID_STORE_URL);
        }
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace Plume::Testing
