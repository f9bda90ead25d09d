#include "engine/platform/FileUtil.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace Engine {
namespace {

namespace fs = std::filesystem;

class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("plume-fileutil-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    int EntryCount() const { return static_cast<int>(std::distance(fs::directory_iterator(dir), {})); }
    fs::path dir;
};

TEST_F(FileUtilTest, WriteThenReadRoundTripsBinaryBytes) {
    std::string bytes("a\0b\xff\n", 5);
    bytes += std::string(200000, 'z');  // more than one read buffer
    std::error_code ec;
    std::string path = (dir / "f.bin").string();
    ASSERT_TRUE(FileUtil::WriteFileAtomic(path, bytes, ec)) << ec.message();
    ASSERT_TRUE(FileUtil::WriteFileAtomic(path, bytes, ec)) << ec.message();  // replaces
    std::string back;
    ASSERT_TRUE(FileUtil::ReadFile(path, back, ec));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(EntryCount(), 1);  // no temporary file left
}

TEST_F(FileUtilTest, ReadErrors) {
    std::string back = "stale";
    std::error_code ec;
    EXPECT_FALSE(FileUtil::ReadFile((dir / "missing").string(), back, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(FileUtil::ReadFile(dir.string(), back, ec));
    EXPECT_EQ(ec, std::errc::is_a_directory);
}

TEST_F(FileUtilTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    std::string path = (dir / "f.json").string();
    std::error_code ec;
    ASSERT_TRUE(FileUtil::WriteFileAtomic(path, "old", ec));
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(FileUtil::WriteFileAtomic(path, "new", ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    fs::permissions(dir, fs::perms::owner_all);
    std::string back;
    ASSERT_TRUE(FileUtil::ReadFile(path, back, ec));
    EXPECT_EQ(back, "old");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FileUtilTest, RenameFailureRemovesTheTemporary) {
    // The target is a non-empty folder: the temporary is written, the rename fails.
    fs::create_directories(dir / "target" / "child");
    std::error_code ec;
    EXPECT_FALSE(FileUtil::WriteFileAtomic((dir / "target").string(), "new", ec));
    EXPECT_TRUE(ec);
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_TRUE(fs::is_directory(dir / "target" / "child"));
}

TEST_F(FileUtilTest, MissingFolderFails) {
    std::error_code ec;
    EXPECT_FALSE(FileUtil::WriteFileAtomic((dir / "no" / "such" / "f").string(), "x", ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

// A file-size limit makes the write fail part-way, as a full disk would (works as root too).
TEST_F(FileUtilTest, WriteFailingPartWayKeepsTheOldFile) {
    std::string path = (dir / "f.json").string();
    std::error_code ec;
    ASSERT_TRUE(FileUtil::WriteFileAtomic(path, "old", ec));
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    bool ok = FileUtil::WriteFileAtomic(path, std::string(100000, 'n'), ec);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ec, std::errc::file_too_large);
    std::string back;
    ASSERT_TRUE(FileUtil::ReadFile(path, back, ec));
    EXPECT_EQ(back, "old");
    EXPECT_EQ(EntryCount(), 1);
}

}  // namespace
}  // namespace Engine
