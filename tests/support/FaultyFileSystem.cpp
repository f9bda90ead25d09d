/*
 * Puts a layer of set faults and byte limits between callers and a base FileSystem. An operation
 * first goes through Check, which counts the call and may return a made-up error, and reaches the
 * base after that. Opened files come back in wrappers that send their reads, appends, syncs and
 * closes through the same Check and draw on the shared byte limits. One mutex guards the faults,
 * limits and counts; it is not recursive, so code that holds it must not call Check or the
 * allowance methods.
 */
#include "tests/support/FaultyFileSystem.h"

#include <algorithm>

namespace Engine::Testing {
namespace {

class FaultyReadable final : public ReadableFile {
public:
    FaultyReadable(FaultyFileSystem& fs, std::string path, std::unique_ptr<ReadableFile> file)
        : fs(fs), path(std::move(path)), file(std::move(file)) {}
    std::error_code Read(char* buffer, size_t capacity, size_t& count) override {
        count = 0;
        // Check comes before the byte limit, so a call that a fault stops is not also counted as a
        // failure of the limit.
        if (auto ec = fs.Check(FileOp::Read, path)) return ec;
        std::error_code past;
        const size_t allowed = fs.ReadAllowance(capacity, past);
        if (past) return past;
        std::error_code ec = file->Read(buffer, allowed, count);
        // Charges what the file gave, not what it was asked for: with 100 bytes left, a 64-byte
        // request that returns 10 leaves 90.
        fs.CountRead(count);
        return ec;
    }
    std::error_code ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& count) override {
        count = 0;
        if (auto ec = fs.Check(FileOp::Read, path)) return ec;
        std::error_code past;
        const size_t allowed = fs.ReadAllowance(capacity, past);
        if (past) return past;
        std::error_code ec = file->ReadAt(offset, buffer, allowed, count);
        fs.CountRead(count);
        return ec;
    }

private:
    FaultyFileSystem& fs;
    std::string path;
    std::unique_ptr<ReadableFile> file;
};

class FaultyWritable final : public WritableFile {
public:
    FaultyWritable(FaultyFileSystem& fs, std::string path, std::unique_ptr<WritableFile> file)
        : fs(fs), path(std::move(path)), file(std::move(file)) {}
    std::error_code Append(std::string_view bytes) override {
        if (auto ec = fs.Check(FileOp::Append, path)) return ec;
        std::error_code past;
        // The allowance is charged before the write. With 10 bytes left, a 16-byte append writes
        // its first 10 and then returns the limit's error; a real error from the file is returned
        // in its place.
        const size_t allowed = fs.WriteAllowance(bytes.size(), past);
        if (auto ec = file->Append(bytes.substr(0, allowed))) return ec;
        return past;
    }
    std::error_code Sync() override {
        if (auto ec = fs.Check(FileOp::Sync, path)) return ec;
        return file->Sync();
    }
    // Goes straight through: it has no FileOp to count and no result in which a fault could show.
    void StartWriteback() override { file->StartWriteback(); }
    std::error_code Close() override {
        // A failed close still closes, as close(2) does.
        std::error_code ec = fs.Check(FileOp::Close, path);
        std::error_code closed = file->Close();
        // The made-up error hides a real one from the same close.
        return ec ? ec : closed;
    }

private:
    FaultyFileSystem& fs;
    std::string path;
    std::unique_ptr<WritableFile> file;
};

}  // namespace

void FaultyFileSystem::Fail(FileFault fault) {
    std::lock_guard lock(mutex);
    // The new entry starts with seen at 0, so `after` counts matching calls from this moment, not
    // from the creation of the file system.
    faults.push_back({std::move(fault)});
}

void FaultyFileSystem::FailWritesAfter(uint64_t bytes, std::errc error) {
    std::lock_guard lock(mutex);
    // Replaces an earlier limit together with what was left of it.
    writeLimit = Limit{bytes, error};
}

void FaultyFileSystem::FailReadsAfter(uint64_t bytes, std::errc error) {
    std::lock_guard lock(mutex);
    readLimit = Limit{bytes, error};
}

void FaultyFileSystem::Clear() {
    std::lock_guard lock(mutex);
    faults.clear();
    writeLimit.reset();
    readLimit.reset();
}

int FaultyFileSystem::Calls(FileOp op) const {
    std::lock_guard lock(mutex);
    return calls[static_cast<size_t>(op)];
}

int FaultyFileSystem::Injected() const {
    std::lock_guard lock(mutex);
    return injected;
}

// The first fault that fires ends the search, so faults set later do not see that call, while
// matching ones before it have counted it. The order of the Fail calls therefore matters when
// several faults match the same operation.
std::error_code FaultyFileSystem::Check(FileOp op, const std::string& path, const std::string& other) {
    std::lock_guard lock(mutex);
    ++calls[static_cast<size_t>(op)];
    for (Armed& armed : faults) {
        const FileFault& f = armed.fault;
        if (f.op != op) continue;
        // An empty `other` cannot match a non-empty pathPart, so for operations with one path this
        // tests `path` alone.
        if (!f.pathPart.empty() && path.find(f.pathPart) == std::string::npos &&
            other.find(f.pathPart) == std::string::npos)
            continue;
        const int n = ++armed.seen;
        // With after = 2 and times = 1, matching calls 1 and 2 pass, call 3 fails and call 4
        // passes again; a negative times keeps failing from call 3 on.
        if (n > f.after && (f.times < 0 || n <= f.after + f.times)) {
            ++injected;
            return std::make_error_code(f.error);
        }
    }
    return {};
}

size_t FaultyFileSystem::WriteAllowance(size_t wanted, std::error_code& past) {
    std::lock_guard lock(mutex);
    past.clear();
    if (!writeLimit) return wanted;
    const size_t allowed = static_cast<size_t>(std::min<uint64_t>(wanted, writeLimit->left));
    writeLimit->left -= allowed;
    // An empty append still passes with nothing left, since 0 bytes allowed is not less than 0
    // wanted.
    if (allowed < wanted) {
        ++injected;
        past = std::make_error_code(writeLimit->error);
    }
    return allowed;
}

size_t FaultyFileSystem::ReadAllowance(size_t wanted, std::error_code& past) {
    std::lock_guard lock(mutex);
    past.clear();
    if (!readLimit) return wanted;
    // A read short of the line is no failure yet: the caller reads again and meets it.
    if (readLimit->left == 0) {
        ++injected;
        past = std::make_error_code(readLimit->error);
        return 0;
    }
    // Nothing is charged yet, because the file may return less; the caller reports the true number
    // through CountRead.
    return static_cast<size_t>(std::min<uint64_t>(wanted, readLimit->left));
}

void FaultyFileSystem::CountRead(size_t count) {
    std::lock_guard lock(mutex);
    // Two reads at once can both be granted the same remaining bytes, since granting and charging
    // lock separately. The min stops the unsigned remainder at 0 instead of letting it wrap.
    if (readLimit) readLimit->left -= std::min<uint64_t>(count, readLimit->left);
}

std::error_code FaultyFileSystem::OpenForRead(const std::string& path, std::unique_ptr<ReadableFile>& file) {
    // Cleared first, so a caller that gets an error holds no file from before.
    file.reset();
    if (auto ec = Check(FileOp::OpenForRead, path)) return ec;
    std::unique_ptr<ReadableFile> real;
    if (auto ec = base.OpenForRead(path, real)) return ec;
    // The wrapper keeps a reference to this object, so the file system must outlive the files
    // opened through it.
    file = std::make_unique<FaultyReadable>(*this, path, std::move(real));
    return {};
}

std::error_code FaultyFileSystem::OpenRegularForRead(const std::string& path,
                                                     std::unique_ptr<ReadableFile>& file, uint64_t& size) {
    file.reset();
    size = 0;
    if (auto ec = Check(FileOp::OpenRegularForRead, path)) return ec;
    std::unique_ptr<ReadableFile> real;
    if (auto ec = base.OpenRegularForRead(path, real, size)) return ec;
    file = std::make_unique<FaultyReadable>(*this, path, std::move(real));
    return {};
}

std::error_code FaultyFileSystem::CreateNew(const std::string& path, unsigned mode,
                                            std::unique_ptr<WritableFile>& file) {
    file.reset();
    if (auto ec = Check(FileOp::CreateNew, path)) return ec;
    std::unique_ptr<WritableFile> real;
    if (auto ec = base.CreateNew(path, mode, real)) return ec;
    file = std::make_unique<FaultyWritable>(*this, path, std::move(real));
    return {};
}

std::error_code FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
    // Both names go to Check, so a fault can be aimed at the temporary name or at the final one.
    if (auto ec = Check(FileOp::Rename, from, to)) return ec;
    return base.Rename(from, to);
}

std::error_code FaultyFileSystem::Remove(const std::string& path) {
    if (auto ec = Check(FileOp::Remove, path)) return ec;
    return base.Remove(path);
}

std::error_code FaultyFileSystem::SyncFolder(const std::string& folder) {
    if (auto ec = Check(FileOp::SyncFolder, folder)) return ec;
    return base.SyncFolder(folder);
}

std::error_code FaultyFileSystem::List(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    if (auto ec = Check(FileOp::List, folder)) return ec;
    return base.List(folder, names);
}

std::error_code FaultyFileSystem::FreeSpace(const std::string& folder, uint64_t& bytes) {
    bytes = 0;
    if (auto ec = Check(FileOp::FreeSpace, folder)) return ec;
    if (auto ec = base.FreeSpace(folder, bytes)) return ec;
    // Taken after Check, which locks the same mutex itself.
    std::lock_guard lock(mutex);
    // A line set for a full disk is what is left of it.
    if (writeLimit && writeLimit->error == std::errc::no_space_on_device)
        bytes = std::min(bytes, writeLimit->left);
    return {};
}

std::error_code FaultyFileSystem::CreateFolders(const std::string& folder) {
    if (auto ec = Check(FileOp::CreateFolders, folder)) return ec;
    return base.CreateFolders(folder);
}

std::error_code FaultyFileSystem::GetInfo(const std::string& path, FileInfo& info) {
    info = {};
    if (auto ec = Check(FileOp::GetInfo, path)) return ec;
    return base.GetInfo(path, info);
}

std::error_code FaultyFileSystem::GetLinkInfo(const std::string& path, FileInfo& info) {
    info = {};
    if (auto ec = Check(FileOp::GetLinkInfo, path)) return ec;
    return base.GetLinkInfo(path, info);
}

}  // namespace Engine::Testing
