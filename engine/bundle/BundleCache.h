#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/base/Hash128.h"
#include "engine/platform/FileSystem.h"

namespace Engine {

// The bundle download cache: whole bundle files keyed by URL and 128-bit version (the XXH3-128 of
// the file), under a root folder (default: the application's cache folder, "bundles"). Layout in
// docs/BUNDLES.md: <root>/<Hash128(url)>/<version>, so every name on disk comes from a hash and no
// URL can reach outside the root.
//
// Rules: an entry is whole or absent (written as a ".part" file, checked against the expected size
// and the version, fsynced, then renamed into place); a file whose hash is not its version is never
// stored and never served (reads check it and drop a damaged entry). Only what the cache made is
// used: an entry that is not a plain file (a link, a device, a pipe) or that is longer than it may
// be is dropped unread, and a symbolic link inside the root is never followed, neither to write
// nor to clear: the link itself is removed. (The root itself may be a link: the user chose it.)
// Every effect goes through FileSystem::Current(). Main thread only (the root is shared state).
class BundleCache {
public:
    static std::string Root();
    // Empty: back to the default.
    static void SetRoot(std::string folder);

    static std::string EntryPath(std::string_view url, Hash128 version);
    // Whether a plain file is in place for the entry (its content is checked when it is opened).
    static bool IsVersionCached(std::string_view url, Hash128 version);
    // Opens the entry, checked against its version: at most its size (`expectedSize`, or
    // TransferLimits::MaxBundleBytes when negative) plus one byte is read to hash it. False when
    // absent or unreadable; an entry that is damaged, of another size, or no plain file is removed
    // (so the next request fetches again) and reported as io_error. On success `file` is open on
    // the checked bytes (`size` of them), for reading at offsets.
    static bool Open(std::string_view url, Hash128 version, int64_t expectedSize,
                     std::unique_ptr<ReadableFile>& file, uint64_t& size, std::error_code& error);
    // The entry's bytes, checked as Open does.
    static bool Read(std::string_view url, Hash128 version, std::string& bytes, std::error_code& error);
    // Every version cached for the URL, in no set order.
    static std::vector<Hash128> CachedVersions(std::string_view url);
    // The bytes the cache holds (entries only).
    static uint64_t SizeOnDisk();

    static bool Remove(std::string_view url, Hash128 version);
    // Removes every version of the URL but `keep`.
    static int ClearOtherCachedVersions(std::string_view url, Hash128 keep);
    // Removes every entry not in `keep` (URL and version); returns how many went.
    static int ClearExcept(const std::vector<std::pair<std::string, Hash128>>& keep);
    // Removes everything under the root that the cache made. False when something could not be removed.
    static bool ClearCache();

    // The folder name of a URL's entries.
    static std::string UrlFolder(std::string_view url) { return Hash128::Compute(url).ToString(); }

    // Says once per root (on the engine log) that nothing is being cached, and why; later calls
    // for the same root say nothing. SetRoot starts over.
    static void ReportUnwritable(const std::error_code& why);
};

// One download on its way into the cache. Bytes go to a unique ".part" file beside the entry and
// into a running hash; Commit checks size and hash, fsyncs, renames and fsyncs the folder. A writer
// destroyed without a successful Commit removes its ".part": nothing half written stays.
class BundleCacheWriter {
public:
    // Why a Commit failed: the bytes were wrong, or the disk refused them.
    enum class Failure { None, WrongSize, WrongHash, Disk };

    // Null with `error` when the folder or the ".part" file cannot be made. `expectedSize` -1:
    // not known. Stale ".part" files of dead processes for this entry are removed first; a link
    // or a file where the URL's folder belongs is removed, and a real folder made in its place.
    static std::unique_ptr<BundleCacheWriter> Begin(std::string_view url, Hash128 version,
                                                    int64_t expectedSize, std::error_code& error);
    ~BundleCacheWriter();
    BundleCacheWriter(const BundleCacheWriter&) = delete;
    BundleCacheWriter& operator=(const BundleCacheWriter&) = delete;

    // False (and the writer is spent) when the disk refuses or the bytes pass the expected size.
    bool Append(std::string_view bytes);
    // True once the entry is in place. On false, Failure() and Error() say why; nothing is stored.
    // With `reopened`, the written file is opened for reading before it is renamed, so the caller
    // reads the very bytes that were checked.
    bool Commit(std::unique_ptr<ReadableFile>* reopened = nullptr);
    // After a Disk failure: every byte appended so far, read back from the ".part" (what reached
    // it whole) and from memory (what had not). False when the file cannot be read back.
    bool Salvage(std::string& bytes);

    int64_t BytesWritten() const { return written; }
    Hash128 HashSoFar() const { return hasher.Finish(); }
    enum Failure FailureKind() const { return failure; }
    const std::string& Error() const { return error; }

private:
    BundleCacheWriter() = default;
    void Fail(enum Failure kind, std::string why);
    bool Flush();

    std::string folder, partPath, entryPath;
    Hash128 version;
    int64_t expected = -1;
    int64_t written = 0;
    int64_t hinted = 0;
    static constexpr int64_t WritebackStep = int64_t(8) << 20;
    static constexpr size_t WriteStep = size_t(1) << 20;
    std::string pending;  // appended, not yet in the file
    int64_t flushed = 0;  // bytes that reached the file whole
    Hash128Builder hasher;
    std::unique_ptr<WritableFile> file;
    bool committed = false;
    enum Failure failure = Failure::None;
    std::string error;
};

}  // namespace Engine
