#pragma once
// The file effects of the engine and the library, behind one small interface: the real one is
// POSIX; tests put a fake in its place (tests/support/FaultyFileSystem.h) to make any step fail on
// purpose. Code that writes files (FileUtil, the settings, caches, loaders) takes a FileSystem& or
// uses FileSystem::Current(), never the OS directly.
//
// Errors come back as std::error_code in the generic category (errno values: no_such_file_or_directory,
// permission_denied, no_space_on_device, io_error, ...); an empty code is success. Nothing here logs.
// Paths are native paths, used as given. Every implementation may be called from any thread; one
// open file is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Engine {

// A file open for reading, front to back. Closed when destroyed.
class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    // Reads up to `capacity` bytes into `buffer`; `count` is how many came, 0 at the end of the
    // file. On error `count` is 0.
    virtual std::error_code Read(char* buffer, size_t capacity, size_t& count) = 0;
    // Reads up to `capacity` bytes from `offset` on, leaving the front-to-back position alone; `count`
    // as for Read. Safe from several threads at once on one file.
    virtual std::error_code ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& count) = 0;
};

// A new file open for writing. Call Close() to learn whether the close failed; destroying an
// unclosed file closes it and drops that error.
class WritableFile {
public:
    virtual ~WritableFile() = default;
    // Writes all of `bytes` (short writes are continued) or fails; after a failure part of them
    // may be in the file.
    virtual std::error_code Append(std::string_view bytes) = 0;
    // Forces what was written to storage (fsync).
    virtual std::error_code Sync() = 0;
    // Asks the system to start writing what was appended so far to storage without waiting, so
    // that the Sync of a long file (a download) is short. Only a hint: the default does nothing.
    virtual void StartWriteback() {}
    // Closes the file; later calls of any method fail with bad_file_descriptor.
    virtual std::error_code Close() = 0;
};

struct FileInfo {
    bool isFolder = false;
    bool isRegular = false;  // a plain file (not a folder, device, pipe or socket)
    bool isLink = false;     // GetLinkInfo only: the path itself is a symbolic link
    uint64_t size = 0;       // bytes, for files
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The file system in use: Posix() unless a ScopedFileSystem put another in place.
    static FileSystem& Current();
    // The real file system of this machine.
    static FileSystem& Posix();

    // Opens an existing file. is_a_directory for a folder, no_such_file_or_directory when absent.
    virtual std::error_code OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>& file) = 0;
    // Opens an existing plain file, for files that others may have planted (caches): a symbolic link
    // as the last part of the path is not followed (too_many_symbolic_link_levels), a folder is
    // is_a_directory, and a device, pipe or socket is invalid_argument, refused without blocking and
    // without reading a byte. `size` is the file's size as opened.
    virtual std::error_code OpenRegularForRead(const std::string& path, std::unique_ptr<ReadableFile>& file,
                                               uint64_t& size) = 0;
    // Creates a file that must not exist yet (file_exists when it does), with permission bits `mode`
    // (less the process umask).
    virtual std::error_code CreateNew(const std::string& path, unsigned mode,
                                      std::unique_ptr<WritableFile>& file) = 0;
    // Moves `from` to `to`, replacing a file there in one step: at every moment `to` names the old
    // file or the new one. Both in one file system.
    virtual std::error_code Rename(const std::string& from, const std::string& to) = 0;
    // Removes a file or an empty folder. no_such_file_or_directory when absent.
    virtual std::error_code Remove(const std::string& path) = 0;
    // Forces the folder's entries (files made, renamed or removed in it) to storage.
    virtual std::error_code SyncFolder(const std::string& folder) = 0;
    // The names in the folder (without "." and ".."), in no set order.
    virtual std::error_code List(const std::string& folder, std::vector<std::string>& names) = 0;
    // What an unprivileged writer can still put on the folder's file system, in bytes.
    virtual std::error_code FreeSpace(const std::string& folder, uint64_t& bytes) = 0;
    // Creates the folder and its missing parents; no error when it exists already.
    virtual std::error_code CreateFolders(const std::string& folder) = 0;
    // What is at `path`: no_such_file_or_directory when nothing is. Follows symbolic links.
    virtual std::error_code GetInfo(const std::string& path, FileInfo& info) = 0;
    // The same without following a symbolic link at the end of the path: for a link, isLink is set
    // and nothing else.
    virtual std::error_code GetLinkInfo(const std::string& path, FileInfo& info) = 0;
    // Main thread: calls `done` once everything written and synced so far would survive a restart.
    // Here Sync and SyncFolder already make it so, and `done` runs before this returns; storage
    // that commits later (a page's) calls it from a later frame, or never when the commit fails.
    virtual void WhenDurable(std::function<void()> done) { done(); }
};

// Puts `fs` in place of the current file system for this object's life, then restores the one
// before. For tests and tools; make and end it while no other thread touches files. `fs` must
// outlive it.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fs);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* previous;
};

}  // namespace Engine
