// In a page the data folder is the site's browser storage, shared by every tab of the game. The
// page takes a browser lock on it before the game starts (and keeps it until the tab closes); a
// second tab does not get it and does not start. This checks that the page holds it.
#include "engine/platform/DataFolderLock.h"

#include <emscripten/emscripten.h>

#include <system_error>

#include "engine/platform/FileSystem.h"

namespace Engine {

EM_JS(int, plume_data_lock_held, (), { return Module["plumeDataLockHeld"] ? 1 : 0; });

DataFolderLock::~DataFolderLock() {
    Release();
}

DataFolderLock::Result DataFolderLock::Acquire(const std::string& folder) {
    Release();
    error.clear();
    if (std::error_code ec = FileSystem::Current().CreateFolders(folder)) {
        error = "cannot use the data folder " + folder + ": " + ec.message();
        return Result::Failed;
    }
    if (!plume_data_lock_held()) {
        error = "the game is already open in another tab of this browser; close that tab or play there";
        return Result::InUse;
    }
    fd = 0;
    return Result::Locked;
}

void DataFolderLock::Release() {
    // The browser drops the page's lock when the tab closes.
    fd = -1;
}

}  // namespace Engine
