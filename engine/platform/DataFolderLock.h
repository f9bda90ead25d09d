#pragma once
#include <string>

namespace Engine {

// One process per data folder: an advisory lock (flock) on `plume.lock` inside it, held while this
// object lives and dropped by the system when the process ends, so a crash leaves no stale lock.
// Main thread; no logging (the caller says what failed, from Error()).
class DataFolderLock {
public:
    enum class Result { Locked, InUse, NotAFolder, Failed };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Creates the folder when missing, then takes the lock without waiting.
    Result Acquire(const std::string& folder);
    void Release();
    bool IsHeld() const { return fd >= 0; }
    // One line saying why Acquire failed (naming the folder, and the other process when known).
    const std::string& Error() const { return error; }

    static constexpr const char* FileName = "plume.lock";

private:
    int fd = -1;
    std::string error;
};

}  // namespace Engine
