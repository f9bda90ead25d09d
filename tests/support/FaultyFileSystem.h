#pragma once
// Test-only: a FileSystem that fails on purpose, over a real one (the POSIX one unless given), as
// LevelDB's fault-injecting test Env does. Set the faults, then put it in place for the code under
// test (ScopedFileSystem, or pass it where a FileSystem& is taken). Every call is counted, so a
// test can also see that a step happened (the folder fsync after a rename). Thread-safe.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/platform/FileSystem.h"

namespace Engine::Testing {

enum class FileOp {
    OpenForRead,
    OpenRegularForRead,
    Read,  // ReadAt too
    CreateNew,
    Append,
    Sync,
    Close,
    Rename,
    Remove,
    SyncFolder,
    List,
    FreeSpace,
    CreateFolders,
    GetInfo,
    GetLinkInfo,
    Count
};

struct FileFault {
    FileOp op = FileOp::Append;
    std::errc error = std::errc::io_error;
    int after = 0;         // matching calls that still succeed first
    int times = -1;        // matching calls that fail then (-1: every one after)
    std::string pathPart;  // only calls on a path that contains this ("": any path); Rename: either
};

class FaultyFileSystem final : public FileSystem {
public:
    explicit FaultyFileSystem(FileSystem& base = FileSystem::Posix()) : base(base) {}

    void Fail(FileFault fault);
    // Every call of `op` fails with `error`.
    void Fail(FileOp op, std::errc error = std::errc::io_error) {
        FileFault fault;
        fault.op = op;
        fault.error = error;
        Fail(std::move(fault));
    }
    // Appends fail with `error` once `bytes` more bytes have been written through this file system;
    // the append that crosses the line writes what fits first, as a filling disk does.
    void FailWritesAfter(uint64_t bytes, std::errc error = std::errc::no_space_on_device);
    // Reads fail with `error` once `bytes` more bytes have been read; the read that reaches the
    // line returns what fits.
    void FailReadsAfter(uint64_t bytes, std::errc error = std::errc::io_error);
    // No space left: FreeSpace says 0 and every append fails with no_space_on_device.
    void DiskFull() { FailWritesAfter(0, std::errc::no_space_on_device); }
    // Drops every fault; the counts stay.
    void Clear();

    // Calls of `op` so far, failed ones included.
    int Calls(FileOp op) const;
    // Failures this file system made up so far.
    int Injected() const;

    std::error_code OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>& file) override;
    std::error_code OpenRegularForRead(const std::string& path, std::unique_ptr<ReadableFile>& file,
                                       uint64_t& size) override;
    std::error_code CreateNew(const std::string& path, unsigned mode,
                              std::unique_ptr<WritableFile>& file) override;
    std::error_code Rename(const std::string& from, const std::string& to) override;
    std::error_code Remove(const std::string& path) override;
    std::error_code SyncFolder(const std::string& folder) override;
    std::error_code List(const std::string& folder, std::vector<std::string>& names) override;
    std::error_code FreeSpace(const std::string& folder, uint64_t& bytes) override;
    std::error_code CreateFolders(const std::string& folder) override;
    std::error_code GetInfo(const std::string& path, FileInfo& info) override;
    std::error_code GetLinkInfo(const std::string& path, FileInfo& info) override;

    // For the file wrappers: the fault for this call, if any (counts it).
    std::error_code Check(FileOp op, const std::string& path, const std::string& other = {});
    // How many of `wanted` bytes may be written (and are counted as written) before the line, and
    // the error past it.
    size_t WriteAllowance(size_t wanted, std::error_code& past);
    // How many of `wanted` bytes a read may ask for; `past` is set when the line is reached.
    size_t ReadAllowance(size_t wanted, std::error_code& past);
    void CountRead(size_t count);

private:
    struct Limit {
        uint64_t left;
        std::errc error;
    };
    struct Armed {
        FileFault fault;
        int seen = 0;
    };
    FileSystem& base;
    mutable std::mutex mutex;
    std::vector<Armed> faults;
    std::optional<Limit> writeLimit, readLimit;
    std::array<int, static_cast<size_t>(FileOp::Count)> calls{};
    int injected = 0;
};

}  // namespace Engine::Testing
