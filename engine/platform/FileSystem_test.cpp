/*
 * Checks the real file system and then the fault-injecting one, both on real files in a folder
 * named after the process id. Expected failures are compared as std::errc values, so the tests pin
 * down which error comes back and not just that one did. The steps within a test build on each
 * other: a file written early is renamed, read or removed later.
 */
#include "engine/platform/FileSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/FaultyFileSystem.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and remove_all clears what an earlier run with
        // the same id may have left.
        dir = (fs::temp_directory_path() / ("plume-filesystem-" + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string In(const std::string& name) const { return dir + "/" + name; }
    // Writes a whole file through `files`; the first error, if any.
    static std::error_code Put(FileSystem& files, const std::string& path, std::string_view bytes) {
        std::unique_ptr<WritableFile> f;
        // CreateNew refuses an existing path, so Put cannot overwrite. An early return leaves what
        // was already written on disk, and the destructor closes the file.
        if (auto ec = files.CreateNew(path, 0600, f)) return ec;
        if (auto ec = f->Append(bytes)) return ec;
        return f->Close();
    }
    std::string dir;
};

TEST_F(FileSystemTest, PosixFilesFoldersAndTheirErrors) {
    FileSystem& posix = FileSystem::Posix();
    ASSERT_FALSE(posix.CreateFolders(In("a/b")));
    EXPECT_FALSE(posix.CreateFolders(In("a/b")));  // exists: fine
    ASSERT_FALSE(Put(posix, In("a/f"), "12345"));
    EXPECT_EQ(Put(posix, In("a/f"), "x"), std::errc::file_exists);

    FileInfo info;
    ASSERT_FALSE(posix.GetInfo(In("a/f"), info));
    EXPECT_FALSE(info.isFolder);
    EXPECT_EQ(info.size, 5u);
    ASSERT_FALSE(posix.GetInfo(In("a/b"), info));
    EXPECT_TRUE(info.isFolder);
    EXPECT_EQ(posix.GetInfo(In("none"), info), std::errc::no_such_file_or_directory);

    std::vector<std::string> names;
    ASSERT_FALSE(posix.List(In("a"), names));
    // List promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b", "f"}));
    EXPECT_EQ(posix.List(In("none"), names), std::errc::no_such_file_or_directory);

    ASSERT_FALSE(posix.Rename(In("a/f"), In("a/g")));
    EXPECT_FALSE(posix.SyncFolder(In("a")));
    std::unique_ptr<ReadableFile> r;
    EXPECT_EQ(posix.OpenForRead(In("a/f"), r), std::errc::no_such_file_or_directory);
    EXPECT_EQ(posix.OpenForRead(In("a/b"), r), std::errc::is_a_directory);
    ASSERT_FALSE(posix.OpenForRead(In("a/g"), r));
    char buffer[16];
    size_t count = 0;
    ASSERT_FALSE(r->Read(buffer, sizeof buffer, count));
    EXPECT_EQ(std::string(buffer, count), "12345");
    // The end of the file is a successful read with a count of 0, not an error.
    ASSERT_FALSE(r->Read(buffer, sizeof buffer, count));
    EXPECT_EQ(count, 0u);

    uint64_t free = 0;
    ASSERT_FALSE(posix.FreeSpace(dir, free));
    EXPECT_GT(free, 0u);
    EXPECT_FALSE(posix.Remove(In("a/g")));
    EXPECT_FALSE(posix.Remove(In("a/b")));  // an empty folder
    EXPECT_EQ(posix.Remove(In("a/g")), std::errc::no_such_file_or_directory);
    // This path names the parent of dir, which holds at least dir itself, so it cannot count as
    // empty.
    EXPECT_EQ(posix.Remove(In("..")), std::errc::directory_not_empty);

    std::unique_ptr<WritableFile> w;
    ASSERT_FALSE(posix.CreateNew(In("c"), 0600, w));
    EXPECT_FALSE(w->Close());
    EXPECT_EQ(w->Append("x"), std::errc::bad_file_descriptor);
    EXPECT_EQ(w->Close(), std::errc::bad_file_descriptor);
}

TEST_F(FileSystemTest, FaultsFollowTheirCountPathAndByteLine) {
    using Testing::FileOp;
    Testing::FaultyFileSystem faulty;
    // The second and third creates under "x" fail; others pass.
    faulty.Fail({FileOp::CreateNew, std::errc::io_error, 1, 2, "/x"});
    // The rule skips one matching create and then fails two: x1 uses up the skip, x2 and x3 fail,
    // and x4 passes because the rule is spent. y does not match the path, so it neither fails nor
    // moves the count.
    EXPECT_FALSE(Put(faulty, In("x1"), ""));
    EXPECT_EQ(Put(faulty, In("x2"), ""), std::errc::io_error);
    EXPECT_FALSE(Put(faulty, In("y"), ""));
    EXPECT_EQ(Put(faulty, In("x3"), ""), std::errc::io_error);
    EXPECT_FALSE(Put(faulty, In("x4"), ""));
    EXPECT_EQ(faulty.Calls(FileOp::CreateNew), 5);
    EXPECT_EQ(faulty.Injected(), 2);

    // A disk that fills: the crossing write puts what fits, free space shows what is left.
    faulty.FailWritesAfter(10);
    uint64_t free = 0;
    ASSERT_FALSE(faulty.FreeSpace(dir, free));
    EXPECT_EQ(free, 10u);
    // Of the 13 bytes 10 fit; the short file stays behind, and the read part below uses it.
    EXPECT_EQ(Put(faulty, In("big"), "0123456789abc"), std::errc::no_space_on_device);
    EXPECT_EQ(fs::file_size(In("big")), 10u);
    ASSERT_FALSE(faulty.FreeSpace(dir, free));
    EXPECT_EQ(free, 0u);

    faulty.Clear();
    faulty.FailReadsAfter(4);
    std::unique_ptr<ReadableFile> r;
    ASSERT_FALSE(faulty.OpenForRead(In("big"), r));
    char buffer[16];
    size_t count = 0;
    // A read that crosses the limit hands over the 4 bytes before it; the error comes with the
    // next call.
    ASSERT_FALSE(r->Read(buffer, sizeof buffer, count));
    EXPECT_EQ(std::string(buffer, count), "0123");
    EXPECT_EQ(r->Read(buffer, sizeof buffer, count), std::errc::io_error);
    EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace Engine
