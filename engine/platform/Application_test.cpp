/*
 * Exercises Application, and the lookup of the installed assets folder, against the real
 * environment, file system and a launched script. The fixture resets the application and screen
 * state around each test, gives it an empty folder under the temp directory, and holds guards that
 * put changed environment variables back. Log counts and the product name are not covered by that,
 * so tests that touch them clear or restore them themselves. Trace events are checked by capturing
 * them around the calls under test.
 */
#include "engine/platform/Application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/InstallLayout.h"
#include "engine/platform/Screen.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name(name) {
        // Copied into a string because a later setenv may invalidate the pointer getenv returned.
        // An unset variable leaves the optional empty, so unset and set-but-empty are each
        // restored as they were.
        if (const char* v = std::getenv(name)) old = v;
    }
    ~EnvGuard() {
        if (old)
            setenv(name, old->c_str(), 1);
        else
            unsetenv(name);
    }
    void Set(const std::string& value) { setenv(name, value.c_str(), 1); }
    void Unset() { unsetenv(name); }

private:
    // Held as a pointer, not copied: the name must outlive the guard, as the string literals used
    // here do.
    const char* name;
    std::optional<std::string> old;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::Reset();
        Screen::Reset();
        // The process id keeps test processes running side by side out of each other's folder.
        // Whatever an earlier process with the same id left there is removed next.
        root = fs::temp_directory_path() / ("plume-app-test-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        Application::Reset();
        Screen::Reset();
        fs::remove_all(root);
    }
    fs::path root;
    // The guards remember the variables when the fixture is built and restore them when it is
    // destroyed, after TearDown. GoogleTest builds a new fixture for each test, so no change
    // reaches the next one.
    EnvGuard home{"HOME"}, dataHome{"XDG_DATA_HOME"}, cacheHome{"XDG_CACHE_HOME"}, path{"PATH"};
};

TEST_F(ApplicationTest, XdgFoldersFollowTheEnvironmentAndAreCreated) {
    home.Set((root / "home").string());
    dataHome.Set((root / "data").string());
    cacheHome.Set((root / "cache").string());
    EXPECT_EQ(Application::persistentDataPath(), (root / "data" / "plume").string());
    EXPECT_EQ(Application::temporaryCachePath(), (root / "cache" / "plume").string());
    EXPECT_TRUE(fs::is_directory(root / "data" / "plume"));
    EXPECT_TRUE(fs::is_directory(root / "cache" / "plume"));

    // Unset, empty and relative values fall back to the home folder.
    for (auto apply : {+[](EnvGuard& g) { g.Unset(); }, +[](EnvGuard& g) { g.Set(""); },
                       +[](EnvGuard& g) { g.Set("relative/dir"); }}) {
        // The unary plus turns each lambda into a plain function pointer, which gives the list
        // above a single element type. HOME still points into the test folder, so the fallback
        // paths stay inside it.
        apply(dataHome);
        apply(cacheHome);
        EXPECT_EQ(Application::persistentDataPath(), (root / "home" / ".local/share/plume").string());
        EXPECT_EQ(Application::temporaryCachePath(), (root / "home" / ".cache/plume").string());
    }
    EXPECT_TRUE(fs::is_directory(root / "home" / ".local/share/plume"));
}

TEST_F(ApplicationTest, DataDirOverridesXdg) {
    dataHome.Set((root / "data").string());
    Application::SetPersistentDataPath((root / "custom" / "deep").string());
    EXPECT_EQ(Application::persistentDataPath(), (root / "custom" / "deep").string());
    EXPECT_TRUE(fs::is_directory(root / "custom" / "deep"));
    // An empty path drops the override, and XDG_DATA_HOME, still set, counts again.
    Application::SetPersistentDataPath("");
    EXPECT_EQ(Application::persistentDataPath(), (root / "data" / "plume").string());
}

TEST_F(ApplicationTest, ProductNameNamesTheFoldersAndOutlivesReset) {
    dataHome.Set((root / "data").string());
    cacheHome.Set((root / "cache").string());
    Application::SetProductName("counter-app");
    // Reset comes between setting the name and asking for the folders, which shows that the name
    // survives it.
    Application::Reset();
    EXPECT_EQ(Application::persistentDataPath(), (root / "data" / "counter-app").string());
    EXPECT_EQ(Application::temporaryCachePath(), (root / "cache" / "counter-app").string());
    // A name that would leave the data home is refused.
    Log::ResetCounts();
    // Each of the five names is refused with one error, hence the count of 5 below.
    for (const char* bad : {"", ".", "..", "../escape", "a/b"}) Application::SetProductName(bad);
    EXPECT_EQ(Log::ErrorCount(), 5);
    EXPECT_EQ(Application::productName(), "counter-app");
    Log::ResetCounts();
    // Reset would not undo the name, and other tests expect folders called plume.
    Application::SetProductName("plume");
}

TEST_F(ApplicationTest, AssetsAreFoundBesideTheExecutableUnlessOverridden) {
    EnvGuard assets("PLUME_ASSETS");
    assets.Unset();
    const fs::path exe = InstallLayout::ExecutablePath();
    ASSERT_TRUE(exe.is_absolute());
    // Compares the files themselves, following the /proc link, rather than the text of the paths.
    EXPECT_TRUE(fs::equivalent(exe, "/proc/self/exe"));
    // Two levels up, then down again: an executable at /opt/x/bin/app would give
    // /opt/x/share/demo.
    const std::string expected = (exe.parent_path().parent_path() / "share" / "demo").string();
    EXPECT_EQ(InstallLayout::AssetsFolder("demo"), expected);
    EXPECT_NE(InstallLayout::DescribeMissing(expected).find("set PLUME_ASSETS"), std::string::npos);
    assets.Set("");  // empty is unset
    EXPECT_EQ(InstallLayout::AssetsFolder("demo"), expected);
    assets.Set("/elsewhere/assets");
    EXPECT_EQ(InstallLayout::AssetsFolder("demo"), "/elsewhere/assets");
    EXPECT_EQ(InstallLayout::DescribeMissing("/elsewhere/assets"),
              "no assets folder at '/elsewhere/assets' (from PLUME_ASSETS)");
    // An application names its own variable.
    EnvGuard own("DEMO_ASSETS");
    own.Set("/demo/assets");
    EXPECT_EQ(InstallLayout::AssetsFolder("demo", "DEMO_ASSETS"), "/demo/assets");
}

TEST_F(ApplicationTest, UncreatableFolderIsLoggedAndStillReturned) {
    // A regular file stands where a parent folder is needed, so creating "sub" fails even when the
    // test runs as root.
    std::ofstream(root / "file") << "x";
    Application::SetPersistentDataPath((root / "file" / "sub").string());
    Log::ResetCounts();
    EXPECT_EQ(Application::persistentDataPath(), (root / "file" / "sub").string());
    EXPECT_EQ(Log::ErrorCount(), 1);
    Application::persistentDataPath();
    EXPECT_EQ(Log::ErrorCount(), 1);  // once, not on every call
    Log::ResetCounts();
}

TEST_F(ApplicationTest, DataPaths) {
    Application::SetDataPath("/opt/plume/assets");
    EXPECT_EQ(Application::dataPath(), "/opt/plume/assets");
    EXPECT_EQ(Application::streamingAssetsPath(), "/opt/plume/assets/streaming");
    Application::Reset();
    EXPECT_EQ(Application::dataPath(), (fs::current_path() / "assets").string());
}

TEST_F(ApplicationTest, DefaultsAndSettings) {
    EXPECT_EQ(Application::targetFrameRate(), -1);
    Application::setTargetFrameRate(60);
    EXPECT_EQ(Application::targetFrameRate(), 60);
    EXPECT_EQ(Application::version(), "1.0.0");
    Application::SetVersion("1.2.0");
    EXPECT_EQ(Application::version(), "1.2.0");
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    EXPECT_FALSE(Application::QuitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(ApplicationTest, PlatformFollowsTheProfile) {
    struct Case {
        const char* profile;
        RuntimePlatform platform;
        bool editor;
    } cases[] = {
        {"desktop", RuntimePlatform::LinuxEditor, true},
        {"phone", RuntimePlatform::Android, false},
        {"phone-notch", RuntimePlatform::IPhonePlayer, false},
        {"tablet", RuntimePlatform::Android, false},
        {"wide", RuntimePlatform::Android, false},
    };
    EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxEditor);
    for (const auto& c : cases) {
        // Find's result is dereferenced at once, so each name in the table must be a known
        // profile.
        Screen::Apply(*DeviceProfile::Find(c.profile));
        EXPECT_EQ(Application::platform(), c.platform) << c.profile;
        EXPECT_EQ(Application::isEditor(), c.editor) << c.profile;
    }
}

TEST_F(ApplicationTest, OpenUrlHeadlessTracesAndLaunchesNothing) {
    Trace::CaptureBegin();
    Application::OpenURL("https://play.google.com/store/apps/details?id=x");
    auto events = Trace::CaptureEnd();
    // An assertion rather than an expectation: the lines below index the first event and must not
    // run on an empty list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "urlOpened");
    EXPECT_EQ(events[0]["url"], "https://play.google.com/store/apps/details?id=x");
    EXPECT_EQ(Application::urlLaunchCount(), 0);
}

// A stand-in xdg-open on PATH records the arguments it was given.
TEST_F(ApplicationTest, OpenUrlWindowedPassesTheUrlAsOneArgumentWithoutAShell) {
    fs::path bin = root / "bin";
    fs::create_directories(bin);
    fs::path record = root / "args";
    {
        std::ofstream script(bin / "xdg-open");
        // The script prints one line per argument, so an address split in two would show as two
        // lines. It writes to a .part file and renames it, so once the record exists it is
        // complete.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record.string()
               << ".part\n"
               << "mv " << record.string() << ".part " << record.string() << "\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    path.Set(bin.string() + ":/usr/bin:/bin");
    Application::SetWindowed(true);

    // The address carries characters a shell would act on. Had one interpreted it, the touch would
    // have created the "pwned" file, whose absence is checked at the end.
    const std::string url = "https://example.com/a?x=1&y=$(touch " + (root / "pwned").string() + ");z";
    Trace::CaptureBegin();
    Application::OpenURL(url);
    Application::OpenURL("--help");              // would be an option
    Application::OpenURL("file:///etc/passwd");  // not a web address
    auto events = Trace::CaptureEnd();
    // Only the first address passes the scheme check; the other two return before the counter is
    // raised.
    EXPECT_EQ(Application::urlLaunchCount(), 1);
    EXPECT_EQ(events.size(), 5u);  // three urlOpened, two warnings

    // The launch is detached; wait (bounded) for the stand-in to finish.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait lasts at most 500 rounds of 10 ms, about five seconds. If no record appeared,
    // nothing is read and the line count below fails as 0 instead of the test hanging.
    std::ifstream in(record);
    std::string line, all;
    int lines = 0;
    while (std::getline(in, line)) {
        all = line;
        ++lines;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(all, url);
    EXPECT_FALSE(fs::exists(root / "pwned"));
}

}  // namespace
}  // namespace Engine
