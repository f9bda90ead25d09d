/*
 * Takes one exclusive lock per data folder and keeps it for as long as a descriptor stays open.
 * Acquire works in a fixed order: drop the earlier lock, check the folder, create it, open the
 * lock file, lock it, then write the process id. Only a complete success stores the descriptor, so
 * a failed call leaves the object holding nothing.
 */
#include "engine/platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/platform/FileSystem.h"

namespace Engine {

DataFolderLock::~DataFolderLock() {
    Release();
}

void DataFolderLock::Release() {
    if (fd >= 0) close(fd);  // closing drops the lock; the file stays, it holds nothing of value
    fd = -1;
}

DataFolderLock::Result DataFolderLock::Acquire(const std::string& folder) {
    namespace fs = std::filesystem;
    Release();
    error.clear();
    FileSystem& files = FileSystem::Current();
    FileInfo info;
    // GetInfo returns an empty code on success, so this catches an existing non-folder; a missing
    // path goes on to CreateFolders.
    if (!files.GetInfo(folder, info) && !info.isFolder) {
        error = fmt::format("the data folder '{}' is not a folder", folder);
        return Result::NotAFolder;
    }
    if (std::error_code ec = files.CreateFolders(folder)) {
        error = fmt::format("cannot create the data folder '{}': {}", folder, ec.message());
        return Result::Failed;
    }
    const std::string path = (fs::path(folder) / FileName).string();
    const int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (f < 0) {
        error = fmt::format("cannot open '{}': {}", path, std::strerror(errno));
        return Result::Failed;
    }
    if (flock(f, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since the calls below may overwrite errno.
        const int e = errno;
        if (e == EWOULDBLOCK) {
            char buf[32] = {};
            const ssize_t n = pread(f, buf, sizeof buf - 1, 0);
            std::string pid = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
            while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
            // Only digits are quoted: "4312\n" gives "process 4312", while an empty file gives no
            // process part.
            const bool known = !pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos;
            error = fmt::format("the data folder '{}' is in use by another plume{}", folder,
                                known ? " (process " + pid + ")" : std::string());
            close(f);
            return Result::InUse;
        }
        error = fmt::format("cannot lock '{}': {}", path, std::strerror(e));
        close(f);
        return Result::Failed;
    }
    // The lock itself is flock on a descriptor: the file seam has no locks, and needs none elsewhere.
    // Who holds it, for the message of the next one to try.
    const std::string pid = std::to_string(getpid()) + "\n";
    // Emptied first, or "99\n" written over "12345\n" would read "99\n45\n".
    if (ftruncate(f, 0) == 0) [[maybe_unused]]
        const ssize_t written = pwrite(f, pid.data(), pid.size(), 0);
    fd = f;
    return Result::Locked;
}

}  // namespace Engine
