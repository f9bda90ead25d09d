#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Hash128.h"
#include "engine/bundle/BundleCache.h"
#include "engine/core/Object.h"
#include "engine/web/WebRequest.h"

namespace Engine {

class AssetBundle;

struct BundleDownloadOptions {
    Hash128 version;            // zero: no cache, no content check
    int64_t expectedSize = -1;  // -1: not known
    bool useCache = true;       // false: never read or write the cache (still checks the content)
    float connectTimeoutSeconds = 0;
    float stallTimeoutSeconds = 0;  // 0: the caller tracks stalls itself (see BytesReceived)
};

// Getting one bundle file by URL and loading it, driven by the frame loop: the engine's asset-bundle
// web request. With a version (non-zero) the bundle cache is asked first; otherwise, and on a miss,
// the file is fetched with Web::WebRequest (http, https or file://) and, with a version, written into
// the cache as it arrives. A file whose size differs from `expectedSize` or whose XXH3-128 is not
// the version is a content error: it is never stored and never loaded. A download that completes
// but cannot be stored (full disk) is still loaded, from memory; CacheError() says why.
// Completion always comes from a frame's pump, never inside Get. Main thread only.
class BundleDownload {
public:
    using Options = BundleDownloadOptions;

    static std::unique_ptr<BundleDownload> Get(std::string url, Options options = {});
    // Aborts a running transfer (no callback) and removes its ".part".
    ~BundleDownload();
    BundleDownload(const BundleDownload&) = delete;
    BundleDownload& operator=(const BundleDownload&) = delete;

    // Called once when done (never after Abort); may destroy this object.
    void OnDone(std::function<void(BundleDownload&)> callback) { done = std::move(callback); }
    void Abort();

    bool IsDone() const { return finished; }
    // The transfer failed (no connection, a cut, a time-out, aborted).
    bool IsNetworkError() const { return networkError; }
    // The server answered with a status of 400 or more.
    bool IsHttpError() const { return httpError; }
    // The bytes were not the expected file (size or hash).
    bool IsContentError() const { return contentError; }
    bool FromCache() const { return fromCache; }
    int Status() const { return status; }
    // Why it failed ("" when it did not); for the logs only.
    const std::string& Error() const { return error; }
    // Why a good download could not be stored ("" when it was, or was not meant to be).
    const std::string& CacheError() const { return cacheError; }

    // 0 to 1 by bytes (against expectedSize, else the announced length; 0 while neither is known),
    // 1 once done; it moves with every new byte.
    float DownloadProgress() const;
    int64_t BytesReceived() const { return received; }
    const std::string& Url() const { return url; }

    // The loaded bundle once done without error; null while running, after an error, when the bytes
    // are no bundle, or when a bundle of the same name is loaded (Error says which). The caller
    // owns its unloading.
    AssetBundle* GetAssetBundle() const;

    // Runs cache hits started since the last call (the frame loop's pump).
    static void PumpAll();

private:
    BundleDownload() = default;
    void StartNetwork();
    bool OnChunk(std::string_view chunk);
    void OnTransferDone(Web::WebRequest& request);
    void LoadAndFinish(std::string bytes);
    void Finish();

    std::string url;
    Options options;
    std::unique_ptr<Web::WebRequest> request;
    std::unique_ptr<BundleCacheWriter> writer;
    Hash128Builder hasher;
    std::string body;
    int64_t received = 0;
    int64_t announced = -1;
    bool finished = false, networkError = false, httpError = false, contentError = false, fromCache = false;
    bool pendingCacheHit = false;
    int status = 0;
    std::string error, cacheError;
    Ref<AssetBundle> bundle;
    std::function<void(BundleDownload&)> done;
};

}  // namespace Engine
