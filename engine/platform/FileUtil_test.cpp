/*
 * Checks reads and atomic writes against real files in a temporary folder, and against a faulty
 * file system armed to fail at a chosen step. Failure tests compare three things: the error code,
 * the content left at the path and the number of entries in the folder, which exposes a forgotten
 * temporary. The content is read back through the default file system, so an armed fault cannot
 * disturb the check. Assertions on a bare error_code expect false for success.
 */
#include "engine/platform/FileUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/FaultyFileSystem.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own. The process id in the name keeps test programs
// running at the same time apart, and the removal in SetUp clears what an aborted run with the
// same id left behind.
class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("plume-fileutil-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Counts direct entries only: a folder counts as one whatever it holds.
    int EntryCount() const { return static_cast<int>(std::distance(fs::directory_iterator(dir), {})); }
    fs::path dir;
};

TEST_F(FileUtilTest, WriteThenReadRoundTripsBinaryBytes) {
    // The explicit length keeps the bytes after the embedded zero; without it the string would
    // stop at "a".
    std::string bytes("a\0b\xff\n", 5);
    // 200005 bytes in all: with a 65536-byte buffer that takes three full blocks and a rest of
    // 3397.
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
    // Starts non-empty, so the check below proves that a failed read clears it.
    std::string back = "stale";
    std::error_code ec;
    EXPECT_FALSE(FileUtil::ReadFile((dir / "missing").string(), back, ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(FileUtil::ReadFile(dir.string(), back, ec));
    EXPECT_EQ(ec, std::errc::is_a_directory);
}

TEST_F(FileUtilTest, PlantedFilesAreReadOnlyWhenPlainAndWithinTheLimit) {
    std::error_code ec;
    ASSERT_TRUE(FileUtil::WriteFileAtomic((dir / "ten").string(), "0123456789", ec));
    // Links and a pipe sit beside the plain file, so the cases differ in the kind of entry and not
    // only in the name.
    fs::create_symlink(dir / "ten", dir / "link");
    fs::create_symlink("/dev/zero", dir / "zero");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* path;
        uint64_t limit;
        std::errc error;  // errc{} for a read
    };
    // The first two cases mark the edge of the limit: 10 bytes pass a limit of 10 and fail one of
    // 9. "link" is refused although its target is a plain file that would fit.
    const Case cases[] = {
        {"ten", 10, std::errc{}},
        {"ten", 9, std::errc::file_too_large},
        {"link", 100, std::errc::too_many_symbolic_link_levels},
        {"zero", 100, std::errc::too_many_symbolic_link_levels},
        {"/dev/zero", 100, std::errc::invalid_argument},
        {"pipe", 100, std::errc::invalid_argument},  // refused without waiting for a writer
        {".", 100, std::errc::is_a_directory},
        {"none", 100, std::errc::no_such_file_or_directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // An absolute path is used as it stands; other names are placed in the test folder.
        const std::string path = c.path[0] == '/' ? c.path : (dir / c.path).string();
        std::string bytes = "stale";
        const bool read = FileUtil::ReadRegularFile(path, c.limit, bytes, ec);
        EXPECT_EQ(read, c.error == std::errc{});
        EXPECT_EQ(ec, c.error == std::errc{} ? std::error_code{} : std::make_error_code(c.error));
        EXPECT_EQ(bytes, read ? "0123456789" : "");
    }

    // Positioned reads leave the running position alone.
    std::unique_ptr<ReadableFile> f;
    uint64_t size = 0;
    ASSERT_FALSE(FileSystem::Current().OpenRegularForRead((dir / "ten").string(), f, size));
    EXPECT_EQ(size, 10u);
    char buffer[4];
    size_t count = 0;
    // Bytes 6 to 9 fill the buffer exactly. The next call starts at the end of the file and
    // succeeds with a count of 0.
    ASSERT_FALSE(f->ReadAt(6, buffer, sizeof buffer, count));
    EXPECT_EQ(std::string(buffer, count), "6789");
    ASSERT_FALSE(f->ReadAt(10, buffer, sizeof buffer, count));
    EXPECT_EQ(count, 0u);
    // Still yields "01", the start of the file, which shows that neither ReadAt moved the
    // position.
    ASSERT_FALSE(f->Read(buffer, 2, count));
    EXPECT_EQ(std::string(buffer, count), "01");

    FileInfo info;
    // The same path asked both ways: GetLinkInfo describes the link, GetInfo the 10-byte file
    // behind it.
    ASSERT_FALSE(FileSystem::Current().GetLinkInfo((dir / "link").string(), info));
    EXPECT_TRUE(info.isLink);
    EXPECT_FALSE(info.isRegular);
    ASSERT_FALSE(FileSystem::Current().GetInfo((dir / "link").string(), info));
    EXPECT_TRUE(info.isRegular);
    EXPECT_FALSE(info.isLink);
    EXPECT_EQ(info.size, 10u);
}

TEST_F(FileUtilTest, RenameFailureRemovesTheTemporary) {
    // The target is a non-empty folder: the temporary is written, the rename fails.
    fs::create_directories(dir / "target" / "child");
    std::error_code ec;
    EXPECT_FALSE(FileUtil::WriteFileAtomic((dir / "target").string(), "new", ec));
    EXPECT_TRUE(ec);
    // The one entry is "target" itself; a second would be the temporary left behind.
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_TRUE(fs::is_directory(dir / "target" / "child"));
}

// WriteFileAtomic does not create parent folders, so its first step, creating the temporary,
// already fails.
TEST_F(FileUtilTest, MissingFolderFails) {
    std::error_code ec;
    EXPECT_FALSE(FileUtil::WriteFileAtomic((dir / "no" / "such" / "f").string(), "x", ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

// Each step of the write failing: the call says so with the step's error, the old file is intact
// and no temporary is left.
TEST_F(FileUtilTest, AFailingStepKeepsTheOldFileAndLeavesNoTemporary) {
    using Testing::FileOp;
    // Each case pairs a fault with the error the caller must see. The folder sync is not among
    // them, because by then the old file has been replaced; it has its own test below.
    struct Case {
        const char* name;
        std::function<void(Testing::FaultyFileSystem&)> arm;
        std::errc error;
    } cases[] = {
        {"create refused", [](auto& f) { f.Fail(FileOp::CreateNew, std::errc::permission_denied); },
         std::errc::permission_denied},
        {"disk fills part-way", [](auto& f) { f.FailWritesAfter(4096); }, std::errc::no_space_on_device},
        {"disk already full", [](auto& f) { f.DiskFull(); }, std::errc::no_space_on_device},
        {"write EIO", [](auto& f) { f.Fail(FileOp::Append); }, std::errc::io_error},
        {"fsync EIO", [](auto& f) { f.Fail(FileOp::Sync); }, std::errc::io_error},
        {"close EIO", [](auto& f) { f.Fail(FileOp::Close); }, std::errc::io_error},
        {"rename refused", [](auto& f) { f.Fail(FileOp::Rename, std::errc::cross_device_link); },
         std::errc::cross_device_link},
    };
    const std::string path = (dir / "f.json").string();
    std::error_code ec;
    ASSERT_TRUE(FileUtil::WriteFileAtomic(path, "old", ec));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new instance per case, so faults and counts do not carry over.
        Testing::FaultyFileSystem faulty;
        c.arm(faulty);
        // 100000 bytes are well past the 4096 after which the part-way case fails, so that fault
        // really strikes inside the content.
        EXPECT_FALSE(FileUtil::WriteFileAtomic(path, std::string(100000, 'n'), ec, faulty));
        EXPECT_EQ(ec, c.error);
        // Proves that the armed fault was reached and the failure did not come from elsewhere.
        EXPECT_GE(faulty.Injected(), 1);
        std::string back;
        // Overwrites ec, so the expected error has to be compared before this.
        ASSERT_TRUE(FileUtil::ReadFile(path, back, ec));
        EXPECT_EQ(back, "old");
        EXPECT_EQ(EntryCount(), 1);
    }
}

// Counts the calls, since a missing sync would not show in the file's content. One of each is
// expected for a single write.
TEST_F(FileUtilTest, WriteSyncsTheFileAndThenItsFolder) {
    Testing::FaultyFileSystem faulty;
    std::error_code ec;
    ASSERT_TRUE(FileUtil::WriteFileAtomic((dir / "f").string(), "x", ec, faulty));
    EXPECT_EQ(faulty.Calls(Testing::FileOp::Sync), 1);
    EXPECT_EQ(faulty.Calls(Testing::FileOp::SyncFolder), 1);
}

// The new file is in place but not yet durable: a caller must not report it stored.
TEST_F(FileUtilTest, FailedFolderSyncIsReported) {
    Testing::FaultyFileSystem faulty;
    faulty.Fail(Testing::FileOp::SyncFolder);
    const std::string path = (dir / "f").string();
    std::error_code ec;
    EXPECT_FALSE(FileUtil::WriteFileAtomic(path, "new", ec, faulty));
    EXPECT_EQ(ec, std::errc::io_error);
    std::string back;
    ASSERT_TRUE(FileUtil::ReadFile(path, back, ec));
    // The rename came before the failed sync, so the new content is visible even though the call
    // returned false, and no temporary remains.
    EXPECT_EQ(back, "new");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(FileUtilTest, ReadFailuresLeaveNoBytes) {
    const std::string path = (dir / "f").string();
    std::error_code ec;
    // Long enough for the fault at 150000 bytes to strike after two full buffers, 131072 bytes,
    // have been collected; those must be discarded too.
    ASSERT_TRUE(FileUtil::WriteFileAtomic(path, std::string(200000, 'r'), ec));
    struct Case {
        const char* name;
        std::function<void(Testing::FaultyFileSystem&)> arm;
        std::errc error;
    } cases[] = {
        {"open refused", [](auto& f) { f.Fail(Testing::FileOp::OpenForRead, std::errc::permission_denied); },
         std::errc::permission_denied},
        {"EIO at once", [](auto& f) { f.Fail(Testing::FileOp::Read); }, std::errc::io_error},
        {"EIO after the first buffers", [](auto& f) { f.FailReadsAfter(150000); }, std::errc::io_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::FaultyFileSystem faulty;
        c.arm(faulty);
        std::string back = "stale";
        EXPECT_FALSE(FileUtil::ReadFile(path, back, ec, faulty));
        EXPECT_EQ(ec, c.error);
        EXPECT_TRUE(back.empty());
    }
}

// The current file system is the one FileUtil uses when given none.
TEST_F(FileUtilTest, ScopedFileSystemReplacesTheCurrentOne) {
    Testing::FaultyFileSystem faulty;
    faulty.Fail(Testing::FileOp::CreateNew, std::errc::read_only_file_system);
    std::error_code ec;
    {
        // Must end before the checks below, which expect the previous file system to be back.
        ScopedFileSystem use(faulty);
        EXPECT_EQ(&FileSystem::Current(), &faulty);
        // No file system is passed: the default argument is evaluated at each call, so it picks up
        // the one in place now.
        EXPECT_FALSE(FileUtil::WriteFileAtomic((dir / "f").string(), "x", ec));
        EXPECT_EQ(ec, std::errc::read_only_file_system);
    }
    EXPECT_EQ(&FileSystem::Current(), &FileSystem::Posix());
    // The same write succeeds although the fault is still armed, so it no longer goes through the
    // faulty one.
    EXPECT_TRUE(FileUtil::WriteFileAtomic((dir / "f").string(), "x", ec));
}

}  // namespace
}  // namespace Engine
