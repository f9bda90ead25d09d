#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/ForwardingFileSystem.h"

namespace Engine {

// The data folder of a page: files live in memory under `mountPoint` and are kept in the
// browser's storage (IndexedDB) by a commit that copies every change of the folder in one storage
// transaction, so a commit lands whole or not at all. Commits run after writes (at most one at a
// time, the next one gathering what came meanwhile), when the page is hidden, and for WhenDurable,
// whose `done` runs in the first frame after a commit that began after the call has completed.
// Main thread only.
class BrowserStorage final : public ForwardingFileSystem {
public:
    BrowserStorage(FileSystem& fs, std::string mountPoint);

    std::error_code CreateNew(const std::string& path, unsigned mode,
                              std::unique_ptr<WritableFile>& file) override;
    std::error_code Rename(const std::string& from, const std::string& to) override;
    std::error_code Remove(const std::string& path) override;
    std::error_code CreateFolders(const std::string& folder) override;
    void WhenDurable(std::function<void()> done) override;

    // Starts a commit when something changed since the last one began, at most one a second,
    // and at least every ten seconds; at once when `now` (the page is going away).
    void CommitIfChanged(bool now = false);
    // The browser answered the commit `serial`.
    void Committed(unsigned serial, bool ok, const std::string& why);

    static BrowserStorage* Instance();

private:
    void Touch(const std::string& path);
    void Begin();

    std::string mount;
    bool changed = false;
    bool inFlight = false;
    unsigned serial = 0;
    double lastBegin = 0;
    std::vector<std::function<void()>> waitingForNext;  // for the commit after the running one
    std::vector<std::function<void()>> waitingForThis;  // for the running commit
    std::string lastFailure;
};

}  // namespace Engine
