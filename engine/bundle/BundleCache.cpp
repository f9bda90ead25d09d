/*
 * Stores downloaded bundles under one root folder, with a folder per URL and a file per version,
 * both named by hashes. Begin opens a uniquely named part file, Append feeds it and a running
 * hash, and Commit checks size and hash before the rename that makes the entry visible. Open
 * hashes a stored file again before handing it out, so damage on disk shows up as a miss and a new
 * download. The listing and clearing calls look at a URL's folder without following links before
 * they enter it. The root setting is a function static shared by the whole process.
 */
#include "engine/bundle/BundleCache.h"

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <unordered_set>

#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtil.h"
#include "engine/web/TransferLimits.h"

namespace Engine {

namespace {

std::string& RootSetting() {
    static std::string root;
    return root;
}

// The root whose unwritability was reported ("" : none yet).
std::string& ReportedRoot() {
    static std::string reported;
    return reported;
}

// What is at `path` without following a final link; kind None when nothing (or an error).
enum class Kind { None, Folder, File, Other };
// None also covers a failed lookup, so a caller can't tell a missing path from one it may not
// inspect. Anything that is neither folder nor regular file, such as a link, comes out as Other.
Kind KindAt(FileSystem& fs, const std::string& path) {
    FileInfo info;
    if (fs.GetLinkInfo(path, info)) return Kind::None;
    if (info.isFolder) return Kind::Folder;
    return info.isRegular ? Kind::File : Kind::Other;
}

// A URL's folder in the root, only when it is a real folder (never through a planted link).
bool IsRealFolder(FileSystem& fs, const std::string& path) {
    return KindAt(fs, path) == Kind::Folder;
}

// Tells the cache's own names from foreign ones: "unrelated.txt" does not parse, and neither does
// a ".part" name, so callers that want parts must test for them separately.
bool IsHashName(std::string_view name) {
    return Hash128::Parse(name).has_value();
}

// "<version>.<pid>.<n>.part": the pid of a dead writer, else 0.
pid_t DeadWriter(std::string_view name, std::string_view version) {
    // The 6 is the dot after the version plus the five characters of ".part"; a name must be
    // longer than that to have anything between them.
    if (!name.starts_with(version) || !name.ends_with(".part") || name.size() <= version.size() + 6 ||
        name[version.size()] != '.')
        return 0;
    // For "<version>.4242.0.part" the rest is "4242.0.part", the dot is at 4, and the loop builds
    // 4, 42, 424, 4242.
    std::string_view rest = name.substr(version.size() + 1);
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0) return 0;
    pid_t pid = 0;
    for (char c : rest.substr(0, dot)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    // A part with this process's pid may belong to another writer that is still at work here, so
    // it counts as alive.
    if (pid == ::getpid()) return 0;
    // Signal 0 delivers nothing and only asks whether the process exists. EPERM means it exists
    // under another user, so its part must stay.
    return (::kill(pid, 0) == 0 || errno == EPERM) ? 0 : pid;
}

}  // namespace

std::string BundleCache::Root() {
    if (!RootSetting().empty()) return RootSetting();
    return Application::temporaryCachePath() + "/bundles";
}

// The report is forgotten even when the same folder is set again, so the next failure to write is
// logged once more.
void BundleCache::SetRoot(std::string folder) {
    RootSetting() = std::move(folder);
    ReportedRoot().clear();
}

// Only the first error for a root reaches the log; a later one with a different cause is dropped
// silently.
void BundleCache::ReportUnwritable(const std::error_code& why) {
    const std::string root = Root();
    if (ReportedRoot() == root) return;
    ReportedRoot() = root;
    Log::Warningf("bundle cache '{}' cannot be written ({}): nothing is being cached", root, why.message());
}

std::string BundleCache::EntryPath(std::string_view url, Hash128 version) {
    return Root() + "/" + UrlFolder(url) + "/" + version.ToString();
}

// Both levels are checked because KindAt refuses to follow just the last part of a path: with a
// linked URL folder, a plain file outside the root would otherwise count as an entry.
bool BundleCache::IsVersionCached(std::string_view url, Hash128 version) {
    FileSystem& fs = FileSystem::Current();
    return IsRealFolder(fs, Root() + "/" + UrlFolder(url)) &&
           KindAt(fs, EntryPath(url, version)) == Kind::File;
}

// The checks run from cheap to costly: folder, kind of file, size, then content. `file` is filled
// only after the last one passes, so a caller is not handed unchecked bytes.
bool BundleCache::Open(std::string_view url, Hash128 version, int64_t expectedSize,
                       std::unique_ptr<ReadableFile>& file, uint64_t& size, std::error_code& error) {
    FileSystem& fs = FileSystem::Current();
    file.reset();
    size = 0;
    const std::string folder = Root() + "/" + UrlFolder(url);
    const std::string path = EntryPath(url, version);
    if (!IsRealFolder(fs, folder)) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    // Dropped so that the next request fetches again; a link goes, never what it points at.
    auto drop = [&](std::errc why) {
        file.reset();
        fs.Remove(path);
        error = std::make_error_code(why);
        return false;
    };
    std::unique_ptr<ReadableFile> f;
    uint64_t found = 0;
    // A missing entry is a plain miss. The three codes below mean that something other than a
    // regular file has the entry's name, so it is dropped; other errors, such as a refused
    // permission, leave the entry alone and go to the caller as they are.
    if ((error = fs.OpenRegularForRead(path, f, found))) {
        if (error == std::errc::no_such_file_or_directory) return false;
        if (error == std::errc::too_many_symbolic_link_levels || error == std::errc::invalid_argument ||
            error == std::errc::is_a_directory)
            return drop(std::errc::io_error);
        return false;
    }
    // The clamp to 0 keeps a negative cap from turning into a huge unsigned limit.
    const uint64_t limit = expectedSize >= 0
                               ? uint64_t(expectedSize)
                               : uint64_t(std::max<int64_t>(0, Web::TransferLimits::MaxBundleBytes));
    // Decided before a byte is read. With an expected size of 100, files of 99 and 101 bytes are
    // both dropped; with -1 only the upper bound applies.
    if (found > limit || (expectedSize >= 0 && found != limit)) return drop(std::errc::io_error);
    // Hashed as it is read, at most one byte past what it may hold (it may grow meanwhile).
    Hash128Builder hasher;
    std::string buffer(size_t(1) << 20, '\0');
    uint64_t read = 0;
    for (;;) {
        // At least 1, because the loop leaves once `read` passes `limit`. With a limit of
        // 3,000,000 and full reads, the third read asks for 902,849 bytes and gets 902,848; the
        // fourth asks for 1 and gets 0, which proves the end.
        const uint64_t room = limit + 1 - read;
        size_t count = 0;
        if ((error = f->ReadAt(read, buffer.data(), size_t(std::min<uint64_t>(buffer.size(), room)), count)))
            return false;
        if (count == 0) break;
        hasher.Update(buffer.data(), count);
        read += count;
        if (read > limit) return drop(std::errc::io_error);
    }
    // The length is compared again because the file may have shrunk or grown within the limit
    // since it was opened.
    if (read != found || hasher.Finish() != version) return drop(std::errc::io_error);
    file = std::move(f);
    size = read;
    error.clear();
    return true;
}

// Reads the file twice through one handle, first in Open to hash it and then here to copy it. With
// no size known, MaxBundleBytes is the bound.
bool BundleCache::Read(std::string_view url, Hash128 version, std::string& bytes, std::error_code& error) {
    bytes.clear();
    std::unique_ptr<ReadableFile> file;
    uint64_t size = 0;
    if (!Open(url, version, -1, file, size, error)) return false;
    bytes.resize(size_t(size));
    size_t done = 0;
    while (done < bytes.size()) {
        size_t count = 0;
        // A read of 0 bytes before the end means the file became shorter. It has to count as a
        // failure, or the loop would not end.
        if ((error = file->ReadAt(done, bytes.data() + done, bytes.size() - done, count)) || count == 0) {
            if (!error) error = std::make_error_code(std::errc::io_error);
            bytes.clear();
            return false;
        }
        done += count;
    }
    return true;
}

std::vector<Hash128> BundleCache::CachedVersions(std::string_view url) {
    FileSystem& fs = FileSystem::Current();
    std::vector<std::string> names;
    std::vector<Hash128> out;
    const std::string folder = Root() + "/" + UrlFolder(url);
    if (!IsRealFolder(fs, folder) || fs.List(folder, names)) return out;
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
        const std::string folder = Root() + "/" + f;
        if (!IsHashName(f) || !IsRealFolder(fs, folder)) continue;
        std::vector<std::string> names;
        if (fs.List(folder, names)) continue;
        for (const std::string& n : names) {
            FileInfo info;
            if (IsHashName(n) && !fs.GetLinkInfo(folder + "/" + n, info) && info.isRegular)
                total += info.size;
        }
    }
    return total;
}

// Without the folder check, a link in the folder's place would lead the removal to a file outside
// the root.
bool BundleCache::Remove(std::string_view url, Hash128 version) {
    FileSystem& fs = FileSystem::Current();
    if (!IsRealFolder(fs, Root() + "/" + UrlFolder(url))) return false;
    return !fs.Remove(EntryPath(url, version));
}

int BundleCache::ClearOtherCachedVersions(std::string_view url, Hash128 keep) {
    int removed = 0;
    for (Hash128 v : CachedVersions(url))
        if (v != keep && Remove(url, v)) ++removed;
    return removed;
}

// Goes by names and opens no entry. Parts are not hash names, so they stay, and so does the folder
// around them.
int BundleCache::ClearExcept(const std::vector<std::pair<std::string, Hash128>>& keep) {
    std::unordered_set<std::string> kept;
    for (const auto& [url, version] : keep) kept.insert(UrlFolder(url) + "/" + version.ToString());
    FileSystem& fs = FileSystem::Current();
    std::vector<std::string> folders;
    int removed = 0;
    if (fs.List(Root(), folders)) return 0;
    for (const std::string& f : folders) {
        if (!IsHashName(f)) continue;
        const std::string folder = Root() + "/" + f;
        // Looked at before `keep` is consulted, so a link standing in for a kept URL's folder goes
        // as well and is counted.
        const Kind kind = KindAt(fs, folder);
        if (kind != Kind::Folder) {
            // Planted where a URL's folder belongs: the thing itself goes, unfollowed.
            if (kind != Kind::None && !fs.Remove(folder)) ++removed;
            continue;
        }
        std::vector<std::string> names;
        if (fs.List(folder, names)) continue;
        for (const std::string& n : names)
            if (IsHashName(n) && !kept.count(f + "/" + n) && !fs.Remove(folder + "/" + n)) ++removed;
        fs.Remove(folder);  // only succeeds once empty
    }
    return removed;
}

// A root that does not exist counts as cleared. After a failure the loop carries on, so one
// stubborn file does not save the rest.
bool BundleCache::ClearCache() {
    FileSystem& fs = FileSystem::Current();
    std::vector<std::string> folders;
    if (auto ec = fs.List(Root(), folders)) return ec == std::errc::no_such_file_or_directory;
    bool ok = true;
    for (const std::string& f : folders) {
        if (!IsHashName(f)) continue;
        const std::string folder = Root() + "/" + f;
        if (KindAt(fs, folder) != Kind::Folder) {
            // A link (or anything else) where a URL's folder belongs: removed itself, never listed.
            if (fs.Remove(folder)) ok = false;
            continue;
        }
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
        // Fails while a foreign file is left inside, so the result is then false although the
        // cache's own files are gone.
        if (fs.Remove(folder)) ok = false;
    }
    return ok;
}

std::unique_ptr<BundleCacheWriter> BundleCacheWriter::Begin(std::string_view url, Hash128 version,
                                                            int64_t expectedSize, std::error_code& error) {
    static std::atomic<unsigned> counter{0};
    FileSystem& fs = FileSystem::Current();
    // The constructor is private, which rules out make_unique.
    auto w = std::unique_ptr<BundleCacheWriter>(new BundleCacheWriter());
    w->folder = BundleCache::Root() + "/" + BundleCache::UrlFolder(url);
    w->entryPath = w->folder + "/" + version.ToString();
    w->version = version;
    w->expected = expectedSize;
    if ((error = fs.CreateFolders(BundleCache::Root()))) return nullptr;
    // Whatever stands where the URL's folder belongs and is no real folder (a planted link above
    // all) goes itself, so that nothing is written through it.
    const Kind kind = KindAt(fs, w->folder);
    if (kind != Kind::Folder && kind != Kind::None) fs.Remove(w->folder);
    if ((error = fs.CreateFolders(w->folder))) return nullptr;
    // The result of the removal above is not checked; a link that survived it is caught here,
    // before anything is written.
    if (!IsRealFolder(fs, w->folder)) {
        error = std::make_error_code(std::errc::not_a_directory);
        return nullptr;
    }
    // Best effort: if the listing fails, stale parts stay and the download goes on. Only parts of
    // this version are considered.
    std::vector<std::string> names;
    if (!fs.List(w->folder, names))
        for (const std::string& n : names)
            if (DeadWriter(n, version.ToString())) fs.Remove(w->folder + "/" + n);
    // The pid separates processes and the counter separates writers within one, so two downloads
    // of the same version do not share a part.
    w->partPath = fmt::format("{}.{}.{}.part", w->entryPath, ::getpid(), counter++);
    if ((error = fs.CreateNew(w->partPath, 0644, w->file))) return nullptr;
    return w;
}

BundleCacheWriter::~BundleCacheWriter() {
    if (committed) return;
    file.reset();
    if (!partPath.empty()) FileSystem::Current().Remove(partPath);
}

// The first failure is the one reported. Releasing `file` makes later Append and Commit calls
// return false.
void BundleCacheWriter::Fail(enum Failure kind, std::string why) {
    if (failure == Failure::None) {
        failure = kind;
        error = std::move(why);
    }
    file.reset();
    // After a disk failure the ".part" stays until the writer goes, for Salvage.
    if (kind != Failure::Disk) FileSystem::Current().Remove(partPath);
}

// The part may be longer than `flushed`, since a failed append can leave a piece behind. With 2
// MiB flushed and 1 MiB pending when the disk fills, 2 MiB come from the file and the whole
// pending mebibyte from memory, so that piece is not taken twice.
bool BundleCacheWriter::Salvage(std::string& bytes) {
    bytes.clear();
    if (failure != Failure::Disk) return false;
    std::unique_ptr<ReadableFile> part;
    uint64_t size = 0;
    if (FileSystem::Current().OpenRegularForRead(partPath, part, size) || size < uint64_t(flushed))
        return false;
    bytes.resize(size_t(flushed));
    size_t done = 0;
    while (done < bytes.size()) {
        size_t count = 0;
        if (part->ReadAt(done, bytes.data() + done, bytes.size() - done, count) || count == 0) {
            bytes.clear();
            return false;
        }
        done += count;
    }
    bytes += pending;
    return true;
}

bool BundleCacheWriter::Append(std::string_view bytes) {
    if (failure != Failure::None || committed || !file) return false;
    // Checked before hashing or storing: with 100 expected and 90 written, 10 more bytes pass and
    // 11 fail.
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

// `pending` is emptied only after the whole append succeeded; Salvage relies on `flushed` and
// `pending` together covering each byte accepted.
bool BundleCacheWriter::Flush() {
    if (pending.empty()) return true;
    if (auto ec = file->Append(pending)) {
        Fail(Failure::Disk, ec.message());
        return false;
    }
    flushed += int64_t(pending.size());
    pending.clear();
    return true;
}

bool BundleCacheWriter::Commit(std::unique_ptr<ReadableFile>* reopened) {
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
    // Must come before the rename, or a crash could leave the final name on a file whose data did
    // not reach the disk.
    if (auto ec = file->Sync()) {
        Fail(Failure::Disk, "fsync: " + ec.message());
        return false;
    }
    // Closing can still report a write error that was held back, so its result decides too.
    if (auto ec = file->Close()) {
        Fail(Failure::Disk, "close: " + ec.message());
        return false;
    }
    file.reset();
    if (reopened) {
        uint64_t size = 0;
        if (auto ec = fs.OpenRegularForRead(partPath, *reopened, size)) {
            Fail(Failure::Disk, "reopen: " + ec.message());
            return false;
        }
        if (size != uint64_t(written)) {
            reopened->reset();
            Fail(Failure::Disk, fmt::format("reopened with {} bytes where {} were written", size, written));
            return false;
        }
    }
    if (auto ec = fs.Rename(partPath, entryPath)) {
        // The handle is taken back so that a failed Commit does not leave the caller with an open
        // file.
        if (reopened) reopened->reset();
        Fail(Failure::Disk, "rename: " + ec.message());
        return false;
    }
    // From here the destructor leaves the disk alone, and further Append or Commit calls are
    // refused.
    committed = true;
    // The entry is whole already; a failed folder fsync only means it may not survive a crash.
    if (auto ec = fs.SyncFolder(folder)) {
        // Error() can thus hold text after a successful Commit; go by the return value or
        // FailureKind().
        error = "folder fsync: " + ec.message();
    }
    return true;
}

}  // namespace Engine
