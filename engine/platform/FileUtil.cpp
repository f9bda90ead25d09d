#include "engine/platform/FileUtil.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

namespace Engine {
namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool FileUtil::ReadFile(const std::string& path, std::string& bytes, std::error_code& error) {
    bytes.clear();
    error.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = LastError();
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = LastError();
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool FileUtil::WriteFileAtomic(const std::string& path, std::string_view bytes, std::error_code& error) {
    error.clear();
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    // Unique per process and call: two writers never share a temporary file, so neither can
    // rename the other's half-written bytes into place.
    static std::atomic<unsigned> counter{0};
    std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = LastError();
        return false;
    }
    auto fail = [&](std::error_code ec) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        error = ec;
        return false;
    };
    if (!WriteAll(fd, bytes)) return fail(LastError());
    if (::fsync(fd) != 0) return fail(LastError());
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(LastError());
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(LastError());

    // The rename is only durable once the folder's entry is on disk.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

int FileUtil::RemoveStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string prefix = target.filename().string() + ".tmp.";
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // Name: <file>.tmp.<pid>.<n>. A live writer's file is left alone.
        std::string rest = name.substr(prefix.size());
        size_t dot = rest.find('.');
        if (dot == std::string::npos || dot == 0) continue;
        pid_t pid = 0;
        try {
            pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
        } catch (const std::exception&) {
            continue;
        }
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    return removed;
}

}  // namespace Engine
