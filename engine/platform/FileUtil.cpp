/*
 * Reads whole files in blocks and replaces them through a temporary file beside the target. The
 * order create, append, sync, close, rename, sync folder is what makes the replacement crash-safe:
 * the new name must not appear before its content is stored. The temporary's name carries the
 * process id, which the cleanup later reads back to tell abandoned files from those of running
 * processes.
 */
#include "engine/platform/FileUtil.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
namespace {

std::string FolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "f.json" has no parent part; "." stands for the working folder, as an
    // empty path cannot be opened.
    return folder.empty() ? "." : folder;
}

}  // namespace

bool FileUtil::ReadFile(const std::string& path, std::string& bytes, std::error_code& error, FileSystem& fs) {
    bytes.clear();
    std::unique_ptr<ReadableFile> file;
    error = fs.OpenForRead(path, file);
    if (error) return false;
    char buffer[65536];
    for (;;) {
        size_t count = 0;
        error = file->Read(buffer, sizeof buffer, count);
        if (error) {
            bytes.clear();
            return false;
        }
        if (count == 0) return true;
        bytes.append(buffer, count);
    }
}

bool FileUtil::ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes,
                               std::error_code& error, FileSystem& fs) {
    bytes.clear();
    std::unique_ptr<ReadableFile> file;
    uint64_t size = 0;
    error = fs.OpenRegularForRead(path, file, size);
    if (error) return false;
    // Refuses a file already too long before reserving memory for it or reading it.
    if (size > maxBytes) {
        error = std::make_error_code(std::errc::file_too_large);
        return false;
    }
    bytes.reserve(static_cast<size_t>(size));
    char buffer[65536];
    for (;;) {
        // One byte past the limit tells a file that grew from one that ends there.
        const uint64_t room = maxBytes + 1 - bytes.size();
        size_t count = 0;
        error = file->Read(buffer, static_cast<size_t>(std::min<uint64_t>(sizeof buffer, room)), count);
        if (error) {
            bytes.clear();
            return false;
        }
        if (count == 0) return true;
        bytes.append(buffer, count);
        if (bytes.size() > maxBytes) {
            bytes.clear();
            bytes.shrink_to_fit();
            error = std::make_error_code(std::errc::file_too_large);
            return false;
        }
    }
}

bool FileUtil::WriteFileAtomic(const std::string& path, std::string_view bytes, std::error_code& error,
                               FileSystem& fs) {
    // Unique per process and call: two writers never share a temporary file, so neither can
    // rename the other's half-written bytes into place.
    static std::atomic<unsigned> counter{0};
    const std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);

    std::unique_ptr<WritableFile> file;
    error = fs.CreateNew(temp, 0600, file);
    if (error) return false;
    auto fail = [&](std::error_code ec) {
        // Destroying the writer closes the descriptor if it is still open, before the temporary is
        // removed.
        file.reset();
        fs.Remove(temp);
        error = ec;
        return false;
    };
    if (auto ec = file->Append(bytes)) return fail(ec);
    if (auto ec = file->Sync()) return fail(ec);
    if (auto ec = file->Close()) return fail(ec);
    if (auto ec = fs.Rename(temp, path)) return fail(ec);
    // The rename is only durable once the folder's entry is on disk.
    error = fs.SyncFolder(FolderOf(path));
    return !error;
}

int FileUtil::RemoveStaleTemporaries(const std::string& path, FileSystem& fs) {
    const std::string folder = FolderOf(path);
    const std::string prefix = std::filesystem::path(path).filename().string() + ".tmp.";
    std::vector<std::string> names;
    if (fs.List(folder, names)) return 0;
    int removed = 0;
    for (const std::string& name : names) {
        if (name.rfind(prefix, 0) != 0) continue;
        // Name: <file>.tmp.<pid>.<n>. A live writer's file is left alone.
        std::string rest = name.substr(prefix.size());
        size_t dot = rest.find('.');
        // Both the dot and some text before it are needed: prefix plus "4312.7" gives process id
        // 4312, while "4312" or ".7" is skipped.
        if (dot == std::string::npos || dot == 0) continue;
        pid_t pid = 0;
        try {
            pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
        } catch (const std::exception&) {
            continue;
        }
        // Signal 0 sends nothing and only tests whether the process exists. Only ESRCH proves it
        // gone; a refusal for lack of permission means it is still running.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (!fs.Remove((std::filesystem::path(folder) / name).string())) ++removed;
    }
    return removed;
}

}  // namespace Engine
