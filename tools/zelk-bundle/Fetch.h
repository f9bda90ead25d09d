#pragma once
#include <optional>
#include <string>
#include <vector>

namespace ZelkBundle {

// `zelk-bundle fetch`: the library's own facade, in a headless engine whose frames follow the wall
// clock, against a bundle server.
struct FetchOptions {
    std::string server;                  // the bundle server's address
    std::string device = "desktop";      // picks the platform folder as `plume --device` does
    std::optional<std::string> version;  // the version folder (default: the configuration's)
    std::vector<std::string> bundles;    // loaded with their dependencies (none named: every bundle)
    std::vector<std::string> downloads;  // only into the cache
    std::string cacheDir;                // the bundle cache's folder (default: the user's cache folder)
    bool size = false;                   // print the bytes still to download, and stop
    bool clearCache = false;             // empty the cache first
    enum class OnError { Critical, Ignore, Retry } onError = OnError::Critical;
    int retries = 0;                // with Retry: then ignore
    bool offline = false;           // the device reports no internet
    std::optional<float> timeout;   // stall limit in seconds (0: none)
    std::optional<float> deadline;  // every transfer's overall limit in seconds (0: none)
    std::string trace;              // --trace file, or "-"
};

// Exit codes of fetch.
enum FetchExit {
    FetchAllLoaded = 0,
    FetchSomeFailed = 1,
    FetchUsage = 2,
    FetchCritical = 3,
    FetchManifestFailed = 4
};

// Reads "retry:K", "ignore" or "critical" into `options`; false when it is none of them.
bool ParseOnError(const std::string& text, FetchOptions& options);

// Runs a fetch. Standard output: one line per bundle, "NAME loaded|cached|failed KIND BYTES" (KIND
// None when it loaded), or "download N bytes" with `size` (standard error instead while the trace
// goes to standard output). Progress on standard error.
int Fetch(const FetchOptions& options);

}  // namespace ZelkBundle
