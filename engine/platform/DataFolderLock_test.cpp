/*
 * Checks who gets the folder lock, what the loser is told and how unusable paths are reported,
 * with real files in a temporary folder named after the process id.
 */
#include "engine/platform/DataFolderLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace Engine {
namespace {
namespace fs = std::filesystem;

class DataFolderLockTest : public ::testing::Test {
protected:
    fs::path root = fs::temp_directory_path() / ("plume-lock-test-" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(root); }
    void TearDown() override { fs::remove_all(root); }
};

// Two locks in one process conflict like two processes do: flock belongs to the open file.
TEST_F(DataFolderLockTest, OneHolderAtATimeAndTheNextOneIsTold) {
    // Neither level exists yet, so Acquire has to create both.
    const std::string folder = (root / "new" / "data").string();
    DataFolderLock first, second;
    ASSERT_EQ(first.Acquire(folder), DataFolderLock::Result::Locked) << first.Error();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(second.Acquire(folder), DataFolderLock::Result::InUse);
    // Both locks belong to this process, so the id read back from the file is the test's own.
    EXPECT_EQ(second.Error(), "the data folder '" + folder + "' is in use by another plume (process " +
                                  std::to_string(getpid()) + ")");
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    // The lock file is still there with the old id in it; only the lock decides whether the folder
    // is free.
    EXPECT_EQ(second.Acquire(folder), DataFolderLock::Result::Locked);
}

TEST_F(DataFolderLockTest, AFileIsNotAFolder) {
    const std::string file = (root / "settings.json").string();
    std::ofstream(file) << "{}";
    DataFolderLock lock;
    EXPECT_EQ(lock.Acquire(file), DataFolderLock::Result::NotAFolder);
    EXPECT_EQ(lock.Error(), "the data folder '" + file + "' is not a folder");
    // Looking up a path below a regular file fails, so the folder check is passed over and the
    // creation step reports the error instead.
    EXPECT_EQ(lock.Acquire(file + "/below"), DataFolderLock::Result::Failed);
    EXPECT_NE(lock.Error().find("cannot create the data folder"), std::string::npos) << lock.Error();
}

}  // namespace
}  // namespace Engine
