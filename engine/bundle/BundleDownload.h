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
    int64_t expectedSize = -1;  // -1: not known (then no more than TransferLimits::MaxBundleBytes)
    bool useCache = true;       // false: never read or write the cache (still checks the content)
    float connectTimeoutSeconds = 0;
    float stallTimeoutSeconds = 0;  // 0: the caller tracks stalls itself (see BytesReceived)
    // The transfer's overall limit in seconds of unscaled frame time. -1: the default for the
    // expected size (TransferLimits::DeadlineFor); 0: none.
    float deadlineSeconds = -1;
};

// Getting one bundle file by URL and loading it, driven by the frame loop: the engine's asset-bundle
// web request. With a version (non-zero) the bundle cache is asked first; otherwise, and on a miss,
// the file is fetched with Web::WebRequest (http, https or file://) and, with a version, written into
// the cache as it arrives: the body goes straight to the entry's ".part" file, and the loaded bundle
// reads its assets from the stored file, so a download holds no more than a transfer buffer. A file
// whose size differs from `expectedSize` or whose XXH3-128 is not the version is a content error:
// it is never stored and never loaded, and the transfer ends as soon as it runs past the size (or
// past TransferLimits::MaxBundleBytes when the size is not known; an expected size beyond that is
// refused without a transfer). Without the cache (no version, `useCache` false, or a cache that
// cannot be written: said once on the log) the body is held in memory, no more than that size. A
// download that completes but cannot be stored (full disk) is still loaded, from memory;
// CacheError() says why. Completion always comes from a frame's pump, never inside Get. Main
// thread only.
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
    // The overall limit ended the transfer (a network error; Error() names the limit).
    bool IsPastDeadline() const { return pastDeadline; }
    // The bytes came from the bundle cache (not from the network).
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

    // Runs cache hits and refusals started since the last call (the frame loop's pump).
    static void PumpAll();

    // An error answer's body (an HTML page) is read no further than this: nobody uses it.
    static constexpr int64_t MaxErrorBodyBytes = 64 * 1024;

private:
    BundleDownload() = default;
    void StartNetwork();
    bool OnChunk(std::string_view chunk);
    bool ToMemory(std::string_view chunk);
    void OnTransferDone(Web::WebRequest& request);
    void StoreAndFinish();
    void Finish();

    std::string url;
    Options options;
    int64_t limit = 0;  // the most bytes the file may have
    std::unique_ptr<Web::WebRequest> request;
    std::unique_ptr<BundleCacheWriter> writer;
    Hash128Builder hasher;  // when the bytes go to memory (the writer hashes its own)
    std::string body;
    int64_t received = 0;
    int64_t errorBodyBytes = 0;
    int64_t announced = -1;
    bool finished = false, networkError = false, httpError = false, contentError = false, fromCache = false;
    bool pastDeadline = false, diskFailed = false;
    bool pendingCacheHit = false;
    std::string refusal;  // why the request is refused at the next pump, without a transfer
    int status = 0;
    std::string error, cacheError;
    Ref<AssetBundle> bundle;
    std::function<void(BundleDownload&)> done;
};

}  // namespace Engine
