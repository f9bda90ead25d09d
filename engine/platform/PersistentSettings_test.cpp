/*
 * Exercises the settings store against real files in a scratch folder: typed round trips, refused
 * values, corrupt or unreadable files, failing disk operations and a writer killed in mid-save.
 * The store is static, so tests use Reset(file) to drop its memory, and the next access loads from
 * disk again; that is how they tell saved values from remembered ones. Disk errors come from a
 * faulty file system put in place for one scope. Error counts and folder listings then show that
 * failures are reported and leave no stray files.
 */
#include "engine/platform/PersistentSettings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtil.h"
#include "tests/support/FaultyFileSystem.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// Each test gets an empty folder, a store pointed at a file in it and zeroed log counts. The
// process id in the folder name keeps test processes that run at once apart.
class PersistentSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("plume-settings-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "settings.json").string();
        PersistentSettings::Reset(file);
        Log::ResetCounts();
    }
    void TearDown() override {
        // The store and the application paths are global, so both go back to their defaults before
        // the folder they may point into is deleted.
        PersistentSettings::Reset();
        Application::Reset();
        fs::remove_all(dir);
        Log::ResetCounts();
    }
    static std::string Read(const fs::path& p) {
        std::string bytes;
        std::error_code ec;
        FileUtil::ReadFile(p.string(), bytes, ec);
        return bytes;
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call reads it.
    static void Write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // Directory iteration has no defined order; sorting makes the list comparable with a fixed
        // one.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir;
    std::string file;
};

TEST_F(PersistentSettingsTest, ValuesRoundTripThroughTheFileWithTheirTypes) {
    PersistentSettings::SetString("name", "プルーム \"quoted\"\n");
    PersistentSettings::SetInt("stage", 12);
    PersistentSettings::SetInt("min", std::numeric_limits<int>::min());
    PersistentSettings::SetFloat("volume", 0.1f);
    PersistentSettings::SetFloat("whole", 3.0f);  // stays a float although integral
    PersistentSettings::SetString("", "empty key");
    ASSERT_TRUE(PersistentSettings::Save());
    EXPECT_TRUE(fs::exists(file));

    // Without this the Gets below would be answered from memory and prove nothing about the file.
    PersistentSettings::Reset(file);
    EXPECT_EQ(PersistentSettings::GetString("name"), "プルーム \"quoted\"\n");
    EXPECT_EQ(PersistentSettings::GetInt("stage"), 12);
    EXPECT_EQ(PersistentSettings::GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(PersistentSettings::GetFloat("volume"), 0.1f);
    EXPECT_EQ(PersistentSettings::GetFloat("whole", -1), 3.0f);
    EXPECT_EQ(PersistentSettings::GetString(""), "empty key");
    // A save that left its temporary file behind would show up as a second entry.
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(PersistentSettingsTest, GetOfAnotherTypeOrMissingKeyReturnsTheDefault) {
    PersistentSettings::SetString("s", "12");
    PersistentSettings::SetInt("i", 7);
    PersistentSettings::SetFloat("f", 7.5f);
    // The string "12" is not converted to a number, and below an int is not widened to a float:
    // the stored type must match exactly.
    EXPECT_EQ(PersistentSettings::GetInt("s", -1), -1);
    EXPECT_EQ(PersistentSettings::GetFloat("s", -1), -1);
    EXPECT_EQ(PersistentSettings::GetString("i", "d"), "d");
    EXPECT_EQ(PersistentSettings::GetFloat("i", -1), -1);
    EXPECT_EQ(PersistentSettings::GetInt("f", -1), -1);
    EXPECT_EQ(PersistentSettings::GetString("f", "d"), "d");
    EXPECT_EQ(PersistentSettings::GetInt("missing", 5), 5);
    EXPECT_FALSE(PersistentSettings::HasKey("missing"));
    // A later Set of another type replaces the value and its type.
    PersistentSettings::SetInt("s", 3);
    EXPECT_EQ(PersistentSettings::GetInt("s"), 3);
    EXPECT_EQ(PersistentSettings::GetString("s", "d"), "d");
}

TEST_F(PersistentSettingsTest, HandEditedValuesOutsideTheTypesReadAsDefaults) {
    // 4294967296 is 2 to the power 32, so cutting it to 32 bits would give 0. The default of -1
    // tells such a cut value from a refused one. HasKey is still true for a list, which no Get can
    // return.
    Write(file, R"({"big": 4294967296, "neg": -4294967296, "flag": true, "list": [1], "ok": 1})");
    EXPECT_EQ(PersistentSettings::GetInt("big", -1), -1);
    EXPECT_EQ(PersistentSettings::GetInt("neg", -1), -1);
    EXPECT_EQ(PersistentSettings::GetInt("flag", -1), -1);
    EXPECT_TRUE(PersistentSettings::HasKey("list"));
    EXPECT_EQ(PersistentSettings::GetInt("ok"), 1);
    // They survive a save: nothing the app did not touch is lost.
    PersistentSettings::SetInt("ok", 2);
    ASSERT_TRUE(PersistentSettings::Save());
    auto saved = nlohmann::json::parse(Read(file));
    EXPECT_EQ(saved["big"], 4294967296LL);
    EXPECT_EQ(saved["list"], nlohmann::json::array({1}));
    EXPECT_EQ(saved["ok"], 2);
}

TEST_F(PersistentSettingsTest, DeleteKeyDeleteAllAndUnsavedChanges) {
    PersistentSettings::SetInt("a", 1);
    PersistentSettings::SetInt("b", 2);
    ASSERT_TRUE(PersistentSettings::Save());
    PersistentSettings::DeleteKey("a");
    // Deleting a key that was never set is allowed and leaves the others alone.
    PersistentSettings::DeleteKey("never");
    EXPECT_FALSE(PersistentSettings::HasKey("a"));
    EXPECT_TRUE(PersistentSettings::HasKey("b"));
    PersistentSettings::Reset(file);  // not saved: the file still has both
    EXPECT_TRUE(PersistentSettings::HasKey("a"));
    PersistentSettings::DeleteAll();
    EXPECT_FALSE(PersistentSettings::HasKey("b"));
    ASSERT_TRUE(PersistentSettings::Save());
    PersistentSettings::Reset(file);
    EXPECT_FALSE(PersistentSettings::HasKey("a"));
    EXPECT_FALSE(PersistentSettings::HasKey("b"));
}

TEST_F(PersistentSettingsTest, UnstorableValuesAreRefusedAndKeepTheOldValue) {
    PersistentSettings::SetFloat("f", 1.5f);
    PersistentSettings::SetString("s", "ok");
    PersistentSettings::SetFloat("f", std::nanf(""));
    PersistentSettings::SetFloat("f", INFINITY);
    PersistentSettings::SetString("s", "\xff\xfe");
    PersistentSettings::SetInt("\xc3", 1);
    // One error for each refused call: NaN, infinity, a string that is not UTF-8, and a key that
    // ends after the first byte of a two-byte UTF-8 character.
    EXPECT_EQ(Log::ErrorCount(), 4);
    EXPECT_EQ(PersistentSettings::GetFloat("f"), 1.5f);
    EXPECT_EQ(PersistentSettings::GetString("s"), "ok");
    EXPECT_TRUE(PersistentSettings::Save());
}

TEST_F(PersistentSettingsTest, CorruptFileIsSetAsideAndAFreshOneStarted) {
    // The last: 100,000 levels (200 KB), which writing back would overflow the stack on.
    const std::string cases[] = {"{\"stage\": 3",
                                 "",
                                 "[1, 2]",
                                 "\"text\"",
                                 std::string("\x00\x01garbage", 9),
                                 "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}"};
    int round = 0;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(round);
        // Clearing the folder removes the copy set aside in the round before, so each round can
        // expect the plain ".corrupt" name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        Write(file, bytes);
        PersistentSettings::Reset(file);
        Log::ResetCounts();
        EXPECT_FALSE(PersistentSettings::HasKey("stage"));
        EXPECT_EQ(Log::ErrorCount(), 1);
        EXPECT_EQ(Read(file + ".corrupt"), bytes);
        PersistentSettings::SetInt("stage", 1);
        ASSERT_TRUE(PersistentSettings::Save());
        EXPECT_EQ(nlohmann::json::parse(Read(file))["stage"], 1);
        ++round;
    }
    // An earlier corrupt copy is never overwritten.
    Write(file, "not json");
    // The folder was not cleared after the last round, so that round's copy still holds the
    // ".corrupt" name and this one has to take ".1.corrupt".
    PersistentSettings::Reset(file);
    EXPECT_EQ(PersistentSettings::GetInt("stage", -1), -1);
    EXPECT_EQ(Read(file + ".corrupt"), cases[5]);
    EXPECT_EQ(Read(file + ".1.corrupt"), "not json");
}

// Whatever step of the save fails, it says so once, keeps the file as it was and the values in
// memory, and a later save stores them.
TEST_F(PersistentSettingsTest, FailedSaveReturnsFalseKeepsFileAndMemory) {
    using Testing::FileOp;
    struct Case {
        const char* name;
        std::function<void(Testing::FaultyFileSystem&)> arm;
    } cases[] = {
        {"disk fills part-way", [](auto& f) { f.FailWritesAfter(4096); }},
        {"folder read-only", [](auto& f) { f.Fail(FileOp::CreateNew, std::errc::permission_denied); }},
        {"fsync EIO", [](auto& f) { f.Fail(FileOp::Sync); }},
        {"rename EIO", [](auto& f) { f.Fail(FileOp::Rename); }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PersistentSettings::Reset(file);
        PersistentSettings::SetString("pad", "old");
        ASSERT_TRUE(PersistentSettings::Save());
        const std::string before = Read(file);
        // The value is far longer than the 4096 bytes after which the first case fails, and one
        // character longer each round, so text from an earlier round cannot pass for this one.
        const std::string big(100000 + round++, 'n');
        PersistentSettings::SetString("pad", big);
        Log::ResetCounts();
        {
            // The inner scope limits the fault to one Save. Locals are destroyed in reverse order,
            // so the override ends before the faulty object it refers to, and the later reads and
            // saves use the normal file system.
            Testing::FaultyFileSystem faulty;
            c.arm(faulty);
            ScopedFileSystem use(faulty);
            EXPECT_FALSE(PersistentSettings::Save());
        }
        EXPECT_EQ(Log::ErrorCount(), 1);
        EXPECT_EQ(Read(file), before);
        // The half-written temporary file must be gone after a failure too.
        EXPECT_EQ(Entries(), std::vector<std::string>{"settings.json"});
        EXPECT_EQ(PersistentSettings::GetString("pad"), big);
        EXPECT_TRUE(PersistentSettings::Save());  // memory kept: a later save succeeds
        PersistentSettings::Reset(file);
        EXPECT_EQ(PersistentSettings::GetString("pad"), big);
    }
}

// The new file is in place, but it may not survive a crash: the save must not claim success.
TEST_F(PersistentSettingsTest, SaveWhoseFolderCannotBeSyncedFails) {
    PersistentSettings::SetInt("a", 1);
    Testing::FaultyFileSystem faulty;
    faulty.Fail(Testing::FileOp::SyncFolder);
    ScopedFileSystem use(faulty);
    EXPECT_FALSE(PersistentSettings::Save());
    EXPECT_EQ(Log::ErrorCount(), 1);
}

TEST_F(PersistentSettingsTest, FileThatFailsToReadIsNeverOverwritten) {
    PersistentSettings::SetInt("a", 1);
    ASSERT_TRUE(PersistentSettings::Save());
    const std::string before = Read(file);
    PersistentSettings::Reset(file);
    {
        Testing::FaultyFileSystem faulty;
        faulty.Fail(Testing::FileOp::Read);
        ScopedFileSystem use(faulty);
        // HasKey is the first access after Reset, so the load happens here, while reads fail. The
        // answer is false although the file does hold the key.
        EXPECT_FALSE(PersistentSettings::HasKey("a"));
    }
    PersistentSettings::SetInt("b", 2);
    // Memory now holds only "b", so writing it out would wipe "a" from a file whose content was
    // not seen. The failed load therefore blocks saving even after the fault is gone.
    EXPECT_FALSE(PersistentSettings::Save());  // the disk works again; the file still was not read
    EXPECT_EQ(Log::ErrorCount(), 2);           // the read, the refused save
    EXPECT_EQ(Read(file), before);
}

// A corrupt file that cannot be moved aside stays where it is, and nothing replaces it.
TEST_F(PersistentSettingsTest, CorruptFileThatCannotBeSetAsideIsKept) {
    Write(file, "{broken");
    {
        Testing::FaultyFileSystem faulty;
        faulty.Fail(Testing::FileOp::Rename, std::errc::permission_denied);
        ScopedFileSystem use(faulty);
        EXPECT_FALSE(PersistentSettings::HasKey("a"));
    }
    // The value is accepted in memory, but saving stays refused, since it would replace the only
    // copy of the broken file.
    PersistentSettings::SetInt("a", 1);
    EXPECT_FALSE(PersistentSettings::Save());
    EXPECT_EQ(Read(file), "{broken");
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(PersistentSettingsTest, TooDeepAFileSaysSo) {
    // One bracket and 300 braces make 301 levels, over the limit of 256. The text is not valid
    // JSON either, so the message also shows that depth is reported ahead of a syntax error.
    Write(file, "[" + std::string(300, '{') + "]");
    std::string logged;
    // The listener keeps just the latest message and captures a local by reference, so it must be
    // removed before the test returns.
    const int listener = Log::AddListener([&](LogLevel, std::string_view m) { logged = m; });
    EXPECT_FALSE(PersistentSettings::HasKey("x"));
    Log::RemoveListener(listener);
    EXPECT_EQ(logged, "settings file " + file + " is corrupt (nested deeper than 256 levels); kept as " +
                          file + ".corrupt, starting fresh");
}

// A data folder that is a file: said in those words, and nothing is written.
TEST_F(PersistentSettingsTest, ADataFolderThatIsAFileIsNamed) {
    const std::string notAFolder = (dir / "data").string();
    Write(notAFolder, "x");
    PersistentSettings::Reset(notAFolder + "/settings.json");
    std::string logged;
    const int listener = Log::AddListener([&](LogLevel, std::string_view m) { logged = m; });
    // Setting a value loads the file first, and that load logs the message; no Get or Save is
    // needed to cause it.
    PersistentSettings::SetInt("a", 1);
    Log::RemoveListener(listener);
    EXPECT_EQ(logged, "cannot read settings file " + notAFolder + "/settings.json: the data folder " +
                          notAFolder + " is not a folder");
    EXPECT_FALSE(PersistentSettings::Save());
    EXPECT_EQ(Read(notAFolder), "x");
}

TEST_F(PersistentSettingsTest, UnreadableFileIsNeverOverwritten) {
    fs::create_directories(file);  // a folder where the file should be: exists, cannot be read
    PersistentSettings::Reset(file);
    PersistentSettings::SetInt("a", 1);
    EXPECT_FALSE(PersistentSettings::Save());
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(PersistentSettingsTest, DefaultFileLivesInThePersistentDataFolder) {
    // The path must be set before Reset, which here takes no argument and so selects the default
    // file. The test itself does not create this folder.
    Application::SetPersistentDataPath((dir / "data").string());
    PersistentSettings::Reset();
    PersistentSettings::SetInt("a", 1);
    ASSERT_TRUE(PersistentSettings::Save());
    EXPECT_EQ(PersistentSettings::FilePath(), (dir / "data" / "settings.json").string());
    EXPECT_TRUE(fs::exists(dir / "data" / "settings.json"));
}

// A child saves numbered versions in a loop and is killed at random moments; whatever moment it
// dies, the file is one whole version.
TEST_F(PersistentSettingsTest, KilledWhileSavingLeavesOneWholeVersion) {
    // A fixed seed repeats the same delays on each run, from 1000 to 4000 microseconds with the
    // constant part, though the scheduling still varies.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int lastSeen = -1;
    for (int kill = 0; kill < 50; ++kill) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must not run on into the rest of the test: it loops until killed or leaves
        // through _exit, which skips the exit handlers and buffered output copied from the parent.
        if (child == 0) {
            PersistentSettings::Reset(file);
            // Starting from the saved version makes the numbers grow from one child to the next,
            // which the comparison with lastSeen relies on.
            int start = PersistentSettings::GetInt("version", 0);
            for (int v = start + 1;; ++v) {
                // The padding follows from the version: 27 gives 20027 times 'b'. The parent can
                // work it out again from the version it reads, so a file mixing two saves would
                // not match.
                PersistentSettings::SetInt("version", v);
                // Large enough that a torn write would show.
                PersistentSettings::SetString("pad",
                                              std::string(20000 + v % 1000, static_cast<char>('a' + v % 26)));
                if (!PersistentSettings::Save()) _exit(3);
            }
        }
        usleep(static_cast<useconds_t>(1000 + delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // A failed Save would end the child with exit code 3 instead of a signal, and the test
        // stops there.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped on its own: " << status;

        if (!fs::exists(file)) continue;  // killed before the first rename
        auto parsed = nlohmann::json::parse(Read(file), nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << "torn file after kill " << kill;
        int v = parsed["version"];
        std::string pad = parsed["pad"];
        EXPECT_EQ(pad, std::string(20000 + v % 1000, static_cast<char>('a' + v % 26)));
        // Equal is allowed: a child may be killed before its first save completes, which leaves
        // the previous version in place.
        EXPECT_GE(v, lastSeen);
        lastSeen = v;
    }
    EXPECT_GT(lastSeen, 0);
    // Temporaries of killed writers are swept at the next load.
    PersistentSettings::Reset(file);
    // This first access does the load that clears the leftovers, so it has to come before the
    // folder is listed.
    EXPECT_EQ(PersistentSettings::GetInt("version"), lastSeen);
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace Engine
