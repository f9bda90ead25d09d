#include "engine/bundle/BundleCache.h"

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <unordered_set>

#include "engine/platform/Application.h"
#include "engine/platform/FileUtil.h"

namespace Engine {

namespace {

std::string& RootSetting() {
    static std::string root;
    return root;
}

bool IsHashName(std::string_view name) {
    return Hash128::Parse(name).has_value();
}

// "<version>.<pid>.<n>.part": the pid of a dead writer, else 0.
pid_t DeadWriter(std::string_view name, std::string_view version) {
    if (!name.starts_with(version) || !name.ends_with(".part") || name.size() <= version.size() + 6 ||
        name[version.size()] != '.')
        return 0;
    std::string_view rest = name.substr(version.size() + 1);
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0) return 0;
    pid_t pid = 0;
    for (char c : rest.substr(0, dot)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    if (pid == ::getpid()) return 0;
    return (::kill(pid, 0) == 0 || errno == EPERM) ? 0 : pid;
}

}  // namespace

std::string BundleCache::Root() {
    if (!RootSetting().empty()) return RootSetting();
    return Application::temporaryCachePath() + "/bundles";
}

void BundleCache::SetRoot(std::string folder) {
    RootSetting() = std::move(folder);
}

std::string BundleCache::EntryPath(std::string_view url, Hash128 version) {
    return Root() + "/" + UrlFolder(url) + "/" + version.ToString();
}

bool BundleCache::IsVersionCached(std::string_view url, Hash128 version) {
    FileInfo info;
    return !FileSystem::Current().GetInfo(EntryPath(url, version), info) && !info.isFolder;
}

bool BundleCache::Read(std::string_view url, Hash128 version, std::string& bytes, std::error_code& error) {
    const std::string path = EntryPath(url, version);
    if (!FileUtil::ReadFile(path, bytes, error)) return false;
    if (Hash128::Compute(bytes) != version) {
        // Damaged on disk since it was stored: never served, fetched again next time.
        bytes.clear();
        FileSystem::Current().Remove(path);
        error = std::make_error_code(std::errc::io_error);
        return false;
    }
    return true;
}

std::vector<Hash128> BundleCache::CachedVersions(std::string_view url) {
    std::vector<std::string> names;
    std::vector<Hash128> out;
    if (FileSystem::Current().List(Root() + "/" + UrlFolder(url), names)) return out;
    for (const std::string& n : names)
        if (auto h = Hash128::Parse(n)) out.push_back(*h);
    return out;
}

uint64_t BundleCache::SizeOnDisk() {
    FileSystem& fs = FileSystem::Current();
    std::vector<std::string> folders;
    uint64_t total = 0;
    if (fs.List(Root(), folders)) return 0;
    for (const std::string& f : folders) {
        if (!IsHashName(f)) continue;
        std::vector<std::string> names;
        if (fs.List(Root() + "/" + f, names)) continue;
        for (const std::string& n : names) {
            FileInfo info;
            if (IsHashName(n) && !fs.GetInfo(Root() + "/" + f + "/" + n, info)) total += info.size;
        }
    }
    return total;
}

bool BundleCache::Remove(std::string_view url, Hash128 version) {
    return !FileSystem::Current().Remove(EntryPath(url, version));
}

int BundleCache::ClearOtherCachedVersions(std::string_view url, Hash128 keep) {
    int removed = 0;
    for (Hash128 v : CachedVersions(url))
        if (v != keep && Remove(url, v)) ++removed;
    return removed;
}

int BundleCache::ClearExcept(const std::vector<std::pair<std::string, Hash128>>& keep) {
    std::unordered_set<std::string> kept;
    for (const auto& [url, version] : keep) kept.insert(UrlFolder(url) + "/" + version.ToString());
    FileSystem& fs = FileSystem::Current();
    std::vector<std::string> folders;
    int removed = 0;
    if (fs.List(Root(), folders)) return 0;
    for (const std::string& f : folders) {
        if (!IsHashName(f)) continue;
        std::vector<std::string> names;
        if (fs.List(Root() + "/" + f, names)) continue;
        for (const std::string& n : names)
            if (IsHashName(n) && !kept.count(f + "/" + n) && !fs.Remove(Root() + "/" + f + "/" + n))
                ++removed;
        fs.Remove(Root() + "/" + f);  // only succeeds once empty
    }
    return removed;
}

bool BundleCache::ClearCache() {
    FileSystem& fs = FileSystem::Current();
    std::vector<std::string> folders;
    if (auto ec = fs.List(Root(), folders)) return ec == std::errc::no_such_file_or_directory;
    bool ok = true;
    for (const std::string& f : folders) {
        if (!IsHashName(f)) continue;
        const std::string folder = Root() + "/" + f;
        std::vector<std::string> names;
        if (fs.List(folder, names)) {
            ok = false;
            continue;
        }
        for (const std::string& n : names) {
            // Entries and parts only: anything else in the folder is not ours to delete.
            if (!IsHashName(n) && !n.ends_with(".part")) continue;
            if (fs.Remove(folder + "/" + n)) ok = false;
        }
        if (fs.Remove(folder)) ok = false;
    }
    return ok;
}

std::unique_ptr<BundleCacheWriter> BundleCacheWriter::Begin(std::string_view url, Hash128 version,
                                                            int64_t expectedSize, std::error_code& error) {
    static std::atomic<unsigned> counter{0};
    FileSystem& fs = FileSystem::Current();
    auto w = std::unique_ptr<BundleCacheWriter>(new BundleCacheWriter());
    w->folder = BundleCache::Root() + "/" + BundleCache::UrlFolder(url);
    w->entryPath = w->folder + "/" + version.ToString();
    w->version = version;
    w->expected = expectedSize;
    if ((error = fs.CreateFolders(w->folder))) return nullptr;
    std::vector<std::string> names;
    if (!fs.List(w->folder, names))
        for (const std::string& n : names)
            if (DeadWriter(n, version.ToString())) fs.Remove(w->folder + "/" + n);
    w->partPath = fmt::format("{}.{}.{}.part", w->entryPath, ::getpid(), counter++);
    if ((error = fs.CreateNew(w->partPath, 0644, w->file))) return nullptr;
    return w;
}

BundleCacheWriter::~BundleCacheWriter() {
    if (committed) return;
    file.reset();
    if (!partPath.empty()) FileSystem::Current().Remove(partPath);
}

void BundleCacheWriter::Fail(enum Failure kind, std::string why) {
    if (failure == Failure::None) {
        failure = kind;
        error = std::move(why);
    }
    file.reset();
    FileSystem::Current().Remove(partPath);
}

bool BundleCacheWriter::Append(std::string_view bytes) {
    if (failure != Failure::None || committed || !file) return false;
    if (expected >= 0 && written + int64_t(bytes.size()) > expected) {
        Fail(Failure::WrongSize, fmt::format("more than the expected {} bytes", expected));
        return false;
    }
    hasher.Update(bytes.data(), bytes.size());
    written += int64_t(bytes.size());
    // Network chunks are small; the disk is written a mebibyte at a time.
    pending.append(bytes);
    if (pending.size() >= WriteStep && !Flush()) return false;
    // Writing back as the download goes keeps the fsync at the end short.
    if (written - hinted >= WritebackStep) {
        file->StartWriteback();
        hinted = written;
    }
    return true;
}

bool BundleCacheWriter::Flush() {
    if (pending.empty()) return true;
    if (auto ec = file->Append(pending)) {
        Fail(Failure::Disk, ec.message());
        return false;
    }
    pending.clear();
    return true;
}

bool BundleCacheWriter::Commit() {
    if (failure != Failure::None || committed || !file) return false;
    if (expected >= 0 && written != expected) {
        Fail(Failure::WrongSize, fmt::format("{} bytes where {} were expected", written, expected));
        return false;
    }
    if (const Hash128 got = hasher.Finish(); got != version) {
        Fail(Failure::WrongHash,
             fmt::format("content hash {} is not the version {}", got.ToString(), version.ToString()));
        return false;
    }
    if (!Flush()) return false;
    FileSystem& fs = FileSystem::Current();
    if (auto ec = file->Sync()) {
        Fail(Failure::Disk, "fsync: " + ec.message());
        return false;
    }
    if (auto ec = file->Close()) {
        Fail(Failure::Disk, "close: " + ec.message());
        return false;
    }
    file.reset();
    if (auto ec = fs.Rename(partPath, entryPath)) {
        Fail(Failure::Disk, "rename: " + ec.message());
        return false;
    }
    committed = true;
    // The entry is whole already; a failed folder fsync only means it may not survive a crash.
    if (auto ec = fs.SyncFolder(folder)) {
        error = "folder fsync: " + ec.message();
    }
    return true;
}

}  // namespace Engine
