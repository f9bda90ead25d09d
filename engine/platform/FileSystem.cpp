/*
 * Carries out the file operations with POSIX calls and publishes the file system in use through
 * one atomic pointer. Opening a file yields a reader or writer object that owns the descriptor and
 * closes it when destroyed. Error codes are taken from errno before any cleanup call can change
 * it. ScopedFileSystem swaps the pointer and later puts back the one it found, so nested scopes
 * must end in reverse order.
 */
#include "engine/platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Engine {
namespace {

// The one place where the OS's errors become error codes.
std::error_code Errno(int e = errno) {
    // The default argument is evaluated at the call, so a plain Errno() reads errno as it stands
    // there.
    return {e, std::generic_category()};
}

std::error_code Closed() {
    return std::make_error_code(std::errc::bad_file_descriptor);
}

class PosixReadable final : public ReadableFile {
public:
    // Takes ownership of an open descriptor; nothing else may close it.
    explicit PosixReadable(int f) : fd(f) {}
    ~PosixReadable() override { ::close(fd); }
    std::error_code Read(char* buffer, size_t capacity, size_t& count) override {
        count = 0;
        for (;;) {
            ssize_t n = ::read(fd, buffer, capacity);
            if (n >= 0) {
                count = static_cast<size_t>(n);
                return {};
            }
            // A signal can interrupt the read before any byte arrives; that is no error, so the
            // loop tries again.
            if (errno != EINTR) return Errno();
        }
    }
    std::error_code ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& count) override {
        count = 0;
        for (;;) {
            ssize_t n = ::pread(fd, buffer, capacity, static_cast<off_t>(offset));
            if (n >= 0) {
                count = static_cast<size_t>(n);
                return {};
            }
            if (errno != EINTR) return Errno();
        }
    }

private:
    int fd;
};

class PosixWritable final : public WritableFile {
public:
    explicit PosixWritable(int f) : fd(f) {}
    ~PosixWritable() override {
        if (fd >= 0) ::close(fd);
    }
    std::error_code Append(std::string_view bytes) override {
        if (fd < 0) return Closed();
        // write may take only part: if 4096 of 10000 bytes go out, the view shrinks to the last
        // 5904 and the loop goes on. Empty input succeeds without a system call.
        while (!bytes.empty()) {
            ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return Errno();
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return {};
    }
    std::error_code Sync() override {
        if (fd < 0) return Closed();
        return ::fsync(fd) == 0 ? std::error_code{} : Errno();
    }
    void StartWriteback() override {
#if !defined(__EMSCRIPTEN__)  // a page's files are in memory: nothing to write back
        // Offset 0 with length 0 means the whole file. The result is ignored because this is only
        // a hint; Sync still reports storage errors.
        if (fd >= 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }
    std::error_code Close() override {
        if (fd < 0) return Closed();
        // The descriptor is gone whatever close says (Linux); never retried.
        int result = ::close(fd);
        // Marks the file closed, so that the destructor does not close a descriptor number the
        // system may have handed out again.
        fd = -1;
        return result == 0 ? std::error_code{} : Errno();
    }

private:
    int fd;
};

class PosixFileSystem final : public FileSystem {
public:
    std::error_code OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>& file) override {
        file.reset();
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Errno();
        struct stat st {};
        // A read-only open of a folder succeeds on POSIX, so the folder has to be refused here for
        // the error to come from the open and not from the first read.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            return std::make_error_code(std::errc::is_a_directory);
        }
        file = std::make_unique<PosixReadable>(fd);
        return {};
    }

    std::error_code OpenRegularForRead(const std::string& path, std::unique_ptr<ReadableFile>& file,
                                       uint64_t& size) override {
        file.reset();
        size = 0;
        // Non-blocking, so that a planted pipe cannot hold the open; cleared once it is a plain file.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return Errno();
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            // Captured before close, which may set errno itself.
            std::error_code ec = Errno();
            ::close(fd);
            return ec;
        }
        // The type is checked on the open descriptor, not on the path, so the answer belongs to
        // the very file that will be read even if the path is replaced meanwhile.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory
                                                            : std::errc::invalid_argument);
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // The size at the moment of opening; the file can still grow or shrink while it is read.
        size = static_cast<uint64_t>(st.st_size);
        file = std::make_unique<PosixReadable>(fd);
        return {};
    }

    std::error_code CreateNew(const std::string& path, unsigned mode,
                              std::unique_ptr<WritableFile>& file) override {
        file.reset();
        // O_EXCL makes the existence check and the creation one step, so of two callers with the
        // same path only one succeeds.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0) return Errno();
        file = std::make_unique<PosixWritable>(fd);
        return {};
    }

    std::error_code Rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : Errno();
    }

    std::error_code Remove(const std::string& path) override {
        return ::remove(path.c_str()) == 0 ? std::error_code{} : Errno();
    }

    std::error_code SyncFolder(const std::string& folder) override {
        // A folder can be opened only for reading, which is enough for fsync; O_DIRECTORY refuses
        // anything else.
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Errno();
        std::error_code result = ::fsync(fd) == 0 ? std::error_code{} : Errno();
        ::close(fd);
        return result;
    }

    std::error_code List(const std::string& folder, std::vector<std::string>& names) override {
        names.clear();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return Errno();
        for (;;) {
            // readdir returns null both at the end and on failure, and leaves errno alone at the
            // end. Clearing it before the call tells the two apart after the loop.
            errno = 0;
            dirent* entry = ::readdir(dir);
            if (!entry) break;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            names.emplace_back(entry->d_name);
        }
        std::error_code result = errno ? Errno() : std::error_code{};
        ::closedir(dir);
        // A listing that broke off part-way is dropped, so a caller never takes it for the
        // complete one.
        if (result) names.clear();
        return result;
    }

    std::error_code FreeSpace(const std::string& folder, uint64_t& bytes) override {
        bytes = 0;
        struct statvfs st {};
        if (::statvfs(folder.c_str(), &st) != 0) return Errno();
        // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 give 4096000. Widening
        // first keeps the product in 64 bits.
        bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
        return {};
    }

    std::error_code CreateFolders(const std::string& folder) override {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        return ec;
    }

    std::error_code GetInfo(const std::string& path, FileInfo& info) override {
        info = {};
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return Errno();
        Describe(st, info);
        return {};
    }

    std::error_code GetLinkInfo(const std::string& path, FileInfo& info) override {
        info = {};
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return Errno();
        // Returns before Describe, so the size of the link itself is not reported as a file size.
        if (S_ISLNK(st.st_mode)) {
            info.isLink = true;
            return {};
        }
        Describe(st, info);
        return {};
    }

private:
    static void Describe(const struct stat& st, FileInfo& info) {
        info.isFolder = S_ISDIR(st.st_mode);
        info.isRegular = S_ISREG(st.st_mode);
        // The size stat gives for a folder is not that of its contents, so 0 is reported.
        info.size = info.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
    }
};

std::atomic<FileSystem*>& CurrentSlot() {
    // Set up on first use, so Current() already works during the start-up of other static objects.
    static std::atomic<FileSystem*> current{&FileSystem::Posix()};
    return current;
}

}  // namespace

FileSystem& FileSystem::Posix() {
    // Never destroyed: files may be written by static destructors.
    static PosixFileSystem* posix = new PosixFileSystem;
    return *posix;
}

FileSystem& FileSystem::Current() {
    return *CurrentSlot().load(std::memory_order_acquire);
}

// exchange installs the new pointer and fetches the old one in a single step.
ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous(CurrentSlot().exchange(&fs)) {}

ScopedFileSystem::~ScopedFileSystem() {
    CurrentSlot().store(previous);
}

}  // namespace Engine
