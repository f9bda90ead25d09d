#include "lib/diagnostics/ZelkDebug.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "lib/diagnostics/DiagnosticsTestSupport.h"
#include "lib/diagnostics/LogViewer.h"

namespace Zelk::Tests {
namespace {

// Output's rule without its newline, so the expected texts spell out each line break.
const std::string Equals = std::string(57, '=');

std::vector<std::string> Lines(const ZelkDebug& log) {
    return {log.Logs().begin(), log.Logs().end()};
}

TEST_F(DebugLogTest, EachLevelIsStoredInItsMarkupAsOneLine) {
    ZelkDebug::Log("plain");
    ZelkDebug::Log(42);
    ZelkDebug::LogWarning("careful");
    ZelkDebug::LogError(std::string("broken"));
    ZelkDebug::LogFormat("{0} of {1}", 3, "five");
    ZelkDebug::LogWarningFormat("stage {0}", 7);
    ZelkDebug::LogErrorFormat("{1}/{0}", "a", "b");
    ZelkDebug::BasicLogObject().AddLine();
    EXPECT_EQ(Lines(ZelkDebug::BasicLogObject()),
              (std::vector<std::string>{
                  "plain", "42", "<color=yellow>careful</color>", "<color=red>broken</color>", "3 of five",
                  "<color=yellow>stage 7</color>", "<color=red>b/a</color>", std::string(57, '-')}));
    EXPECT_EQ(ZelkDebug::BasicLogObject().LogName(), "BasicLog");
}

TEST_F(DebugLogTest, OutputListsKeysThenLines) {
    ZelkDebug log("Net");
    // With neither keys nor lines, no rule is written at all.
    EXPECT_EQ(log.Output(), "LogName: Net\n");
    log.AddKey("session", "old");
    log.AddKey("user", 12);
    log.AddKey("session", "new");  // replaces, keeping its place
    // The key block ends in a newline, while the line block further down does not.
    EXPECT_EQ(log.Output(), "LogName: Net\n" + Equals + "\nsession: new\nuser: 12\n");
    log.AddLog("first");
    log.AddLogWarning("second");
    EXPECT_EQ(log.LogString(), "first\n<color=yellow>second</color>");
    EXPECT_EQ(log.Output(), "LogName: Net\n" + Equals + "\nsession: new\nuser: 12\n" + Equals +
                                "\nfirst\n<color=yellow>second</color>");
    log.Clear();
    EXPECT_EQ(log.Output(), "LogName: Net\n");

    // Without keys their rule goes too, so a single rule stands before the lines.
    ZelkDebug linesOnly("Only");
    linesOnly.AddLog("x");
    EXPECT_EQ(linesOnly.Output(), "LogName: Only\n" + Equals + "\nx");
}

TEST_F(DebugLogTest, SharedKeyKeepsTheLatestValue) {
    ZelkDebug::LogKey("stage", 1);
    ZelkDebug::LogKey("stage", 2);
    ASSERT_EQ(ZelkDebug::BasicLogObject().Keys().size(), 1u);
    EXPECT_EQ(ZelkDebug::BasicLogObject().Keys()[0].second, "2");
}

TEST_F(DebugLogTest, BrokenFormatKeepsTheRawTextAndWarns) {
    int warnings = Engine::Log::WarningCount();
    ZelkDebug::LogFormat("{0} and {", 1);
    ZelkDebug::LogErrorFormat("{3}", 1);
    EXPECT_EQ(Lines(ZelkDebug::BasicLogObject()),
              (std::vector<std::string>{"{0} and {", "<color=red>{3}</color>"}));
    EXPECT_EQ(Engine::Log::WarningCount(), warnings + 2);
}

TEST_F(DebugLogTest, SharedLogRegistersWithAPersistentViewer) {
    // Has to come before the first use of the shared log, because that use creates the viewer.
    EXPECT_EQ(LogViewer::Instance(), nullptr);
    ZelkDebug& basic = ZelkDebug::BasicLogObject();
    LogViewer* viewer = LogViewer::Instance();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->gameObject()->name(), "Zelk.LogViewer");
    EXPECT_EQ(viewer->gameObject()->scene(), Engine::World::PersistentScene());
    EXPECT_EQ(viewer->ShowLog(), &basic);

    {
        ZelkDebug bundles("Zelk.AssetBundle.AssetBundleLog", true);
        // Debug mode is on, but without isShowGUI this log must stay out of the viewer's list.
        ZelkDebug network("Network", false);
        EXPECT_EQ(LogViewer::Instance(), viewer) << "one viewer";
        EXPECT_EQ(viewer->DebugList(), (std::vector<ZelkDebug*>{&basic, &bundles}));
        EXPECT_EQ(viewer->ShowLog(), &basic) << "only BasicLog takes the view on registration";
    }
    EXPECT_EQ(viewer->DebugList(), (std::vector<ZelkDebug*>{&basic})) << "a destroyed log leaves the list";
}

TEST_F(DebugLogTest, CommandLineOverrideSwitchesLoggingOff) {
    ZelkDebug::Log("kept");
    // The switch gates new writes only; what was stored before it stays in the log.
    BasicConfig::SetDebugModeOverride(false);
    ZelkDebug::Log("dropped");
    EXPECT_EQ(Lines(ZelkDebug::BasicLogObject()), (std::vector<std::string>{"kept"}));
    ZelkDebug::BasicLogObject().Clear();  // clearing works while inactive too
    EXPECT_TRUE(ZelkDebug::BasicLogObject().Logs().empty());
}

TEST_F(DebugLogTest, WriteLogsToFileReplacesOrAppendsOnDesktopOnly) {
    namespace fs = std::filesystem;
    fs::create_directories(h.TempDir());
    // The logs folder is not created here, so WriteLogsToFile has to make it. The path must be
    // absolute for read to find the file, since a relative one would be placed under
    // OutputLogPath.
    const std::string path = (fs::path(h.TempDir()) / "logs" / "basic.txt").string();
    auto read = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ZelkDebug::Log("one");
    ASSERT_TRUE(ZelkDebug::WriteLogsToFile(path, false));
    // The last newline is added by WriteLogsToFile; Output itself ends at "one".
    const std::string once = "LogName: BasicLog\n" + Equals + "\none\n";
    EXPECT_EQ(read(), once);
    ASSERT_TRUE(ZelkDebug::WriteLogsToFile(path, true));
    // Appending adds the full output again, header included, and not just lines that are new.
    EXPECT_EQ(read(), once + once);
    ASSERT_TRUE(ZelkDebug::WriteLogsToFile(path, false));
    EXPECT_EQ(read(), once);

    Engine::Screen::Apply(*Engine::DeviceProfile::Find("phone"));
    // Removed first, so that its absence afterwards shows nothing was written; the true result
    // alone would not.
    fs::remove(path);
    EXPECT_TRUE(ZelkDebug::WriteLogsToFile(path, false));
    EXPECT_FALSE(fs::exists(path)) << "devices write nothing";
    Engine::Screen::Reset();
}

TEST_F(ReleaseLogTest, ReleaseBuildStoresNothingAndMakesNoViewer) {
    EXPECT_FALSE(ZelkDebug::IsActiveLog());
    ZelkDebug::Log("a");
    ZelkDebug::LogWarning("b");
    ZelkDebug::LogErrorFormat("{0}", 1);
    ZelkDebug::LogKey("k", "v");
    // Asks for the viewer, but with debug mode off the constructor returns before CreateInstance.
    ZelkDebug own("Own", true);
    own.AddLog("x");
    own.AddKey("k", 1);
    own.AddLine();
    EXPECT_EQ(ZelkDebug::BasicLogObject().Output(), "LogName: BasicLog\n");
    EXPECT_EQ(own.Output(), "LogName: Own\n");
    EXPECT_EQ(LogViewer::Instance(), nullptr);
    EXPECT_EQ(Engine::GameObject::Find("Zelk.LogViewer"), nullptr);
}

TEST_F(ReleaseLogTest, OverrideTurnsLoggingOnInARelease) {
    // Set before the first log call, since that call builds the shared log, which registers with
    // the viewer only if debug mode is already on.
    BasicConfig::SetDebugModeOverride(true);
    ZelkDebug::Log("now");
    EXPECT_EQ(Lines(ZelkDebug::BasicLogObject()), (std::vector<std::string>{"now"}));
    EXPECT_NE(LogViewer::Instance(), nullptr);
}

}  // namespace
}  // namespace Zelk::Tests
