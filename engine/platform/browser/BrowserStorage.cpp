#include "engine/platform/browser/BrowserStorage.h"

#include <emscripten/emscripten.h>

#include "engine/base/Log.h"
#include "engine/rx/MainThreadDispatcher.h"

namespace Engine {
namespace {
BrowserStorage* instance = nullptr;
}

// One storage transaction for every change under the mount (the file system's own persistence).
EM_JS(void, plume_storage_commit, (unsigned serial), {
    FS.syncfs(
        false, function(err) {
            var why = err ? String(err.message || err.name || err.errno || err) : "";
            var p = stringToNewUTF8(why);
            Module["_plume_storage_committed"](serial, err ? 0 : 1, p);
            _free(p);
        });
});

extern "C" EMSCRIPTEN_KEEPALIVE void plume_storage_committed(unsigned serial, int ok, const char* why) {
    if (instance) instance->Committed(serial, ok != 0, why ? why : "");
}

// The page is being hidden (or closed): what changed goes to storage now.
extern "C" EMSCRIPTEN_KEEPALIVE void plume_storage_flush() {
    if (instance) instance->CommitIfChanged(true);
}

BrowserStorage* BrowserStorage::Instance() {
    return instance;
}

BrowserStorage::BrowserStorage(FileSystem& fs, std::string mountPoint)
    : ForwardingFileSystem(fs), mount(std::move(mountPoint)) {
    instance = this;
}

void BrowserStorage::Touch(const std::string& path) {
    if (path.compare(0, mount.size(), mount) == 0) changed = true;
}

std::error_code BrowserStorage::CreateNew(const std::string& path, unsigned mode,
                                          std::unique_ptr<WritableFile>& file) {
    Touch(path);
    return inner.CreateNew(path, mode, file);
}
std::error_code BrowserStorage::Rename(const std::string& from, const std::string& to) {
    Touch(from);
    Touch(to);
    return inner.Rename(from, to);
}
std::error_code BrowserStorage::Remove(const std::string& path) {
    Touch(path);
    return inner.Remove(path);
}
std::error_code BrowserStorage::CreateFolders(const std::string& folder) {
    Touch(folder);
    return inner.CreateFolders(folder);
}

void BrowserStorage::WhenDurable(std::function<void()> done) {
    waitingForNext.push_back(std::move(done));
    changed = true;
    if (!inFlight) Begin();
}

void BrowserStorage::CommitIfChanged(bool now) {
    const double since = emscripten_get_now() - lastBegin;
    // Files written past this seam (appended analytics lines) are caught by a look every ten
    // seconds and whenever the page goes away; a look that finds nothing writes nothing.
    if (now || since >= 10000) changed = true;
    // At most one commit a second from here: a commit that failed is tried again, not hammered.
    if (changed && !inFlight && (now || since >= 1000)) Begin();
}

void BrowserStorage::Begin() {
    changed = false;
    inFlight = true;
    lastBegin = emscripten_get_now();
    waitingForThis.swap(waitingForNext);
    waitingForNext.clear();
    plume_storage_commit(++serial);
}

void BrowserStorage::Committed(unsigned answered, bool ok, const std::string& why) {
    if (!inFlight || answered != serial) return;
    inFlight = false;
    std::vector<std::function<void()>> done;
    done.swap(waitingForThis);
    if (ok) {
        lastFailure.clear();
        // The browser answers between frames; what waited runs inside the next one.
        for (auto& d : done) Rx::MainThreadDispatcher::Post(std::move(d));
    } else {
        // Kept in memory still; the next change tries again. Said once per kind of failure.
        if (why != lastFailure) Log::Errorf("the browser's storage did not keep the game's data: {}", why);
        lastFailure = why;
        changed = true;
    }
    if (!waitingForNext.empty()) Begin();
}

}  // namespace Engine
