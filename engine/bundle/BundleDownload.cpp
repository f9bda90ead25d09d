/*
 * Brings one bundle from the cache or the network to a loaded AssetBundle and reports it through a
 * callback. Get either starts the transfer or queues a cache hit or refusal for PumpAll, which
 * falls back to the transfer when the cache entry does not open. Transferred bytes enter at
 * OnChunk, OnTransferDone judges the result, and StoreAndFinish loads it. The writer decides where
 * bytes go: while it is set it holds and hashes them, otherwise body and hasher do. Finish comes
 * last on these paths, because its callback may destroy the object.
 */
#include "engine/bundle/BundleDownload.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "engine/base/Log.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/web/TransferLimits.h"

namespace Engine {

namespace {
// Neither list owns its downloads: an entry is a bare pointer, which Forget removes when the
// download is destroyed or aborted.
struct State {
    std::vector<BundleDownload*> settle;  // cache hits and refusals, settled at the next pump
    std::vector<BundleDownload*> later;   // started while the pump runs
    bool pumping = false;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

std::unique_ptr<BundleDownload> BundleDownload::Get(std::string url, Options options) {
    auto d = std::unique_ptr<BundleDownload>(new BundleDownload());
    d->url = std::move(url);
    d->options = options;
    // A negative configured maximum counts as 0.
    const int64_t cap = std::max<int64_t>(0, Web::TransferLimits::MaxBundleBytes);
    d->limit = options.expectedSize >= 0 ? options.expectedSize : cap;
    // -1 passes as "not known"; anything lower is refused along with sizes above the cap. The
    // refusal is only recorded here, so the caller can still set OnDone before the outcome
    // arrives.
    if (options.expectedSize > cap || options.expectedSize < -1) {
        d->refusal = fmt::format("'{}' is expected to have {} bytes, beyond the largest bundle accepted ({})",
                                 d->url, options.expectedSize, cap);
    } else {
        const bool cached = options.useCache && !options.version.IsZero();
        d->pendingCacheHit = cached && BundleCache::IsVersionCached(d->url, options.version);
    }
    // While the pump runs, a new entry goes to the other list; otherwise a callback that starts
    // another cached download each time would keep the pump's loop from ending.
    if (d->pendingCacheHit || !d->refusal.empty())
        (S().pumping ? S().later : S().settle).push_back(d.get());
    else
        d->StartNetwork();
    return d;
}

static void Forget(BundleDownload* d) {
    for (auto* list : {&S().settle, &S().later})
        list->erase(std::remove(list->begin(), list->end(), d), list->end());
}

BundleDownload::~BundleDownload() {
    Forget(this);
}

void BundleDownload::PumpAll() {
    State& s = S();
    // A callback that calls the pump again returns here. An empty settle list leaves nothing
    // behind in later, which is filled only during a pump and emptied at its end.
    if (s.settle.empty() || s.pumping) return;
    // One at a time from the live list: a callback may destroy any download (which takes itself
    // off the list); those started by callbacks wait for the next pump.
    s.pumping = true;
    while (!s.settle.empty()) {
        BundleDownload* d = s.settle.front();
        // Taken off before any callback runs, since d may be gone afterwards.
        s.settle.erase(s.settle.begin());
        if (!d->refusal.empty()) {
            d->contentError = true;
            d->error = d->refusal;
            d->Finish();  // may destroy d
            continue;
        }
        d->pendingCacheHit = false;
        std::unique_ptr<ReadableFile> file;
        uint64_t size = 0;
        std::error_code ec;
        // Get saw the entry earlier, but it can be gone or damaged by now, so a failed open counts
        // as a miss and not as an error.
        if (BundleCache::Open(d->url, d->options.version, d->options.expectedSize, file, size, ec)) {
            d->fromCache = true;
            d->received = int64_t(size);
            std::string why;
            AssetBundle* b = AssetBundle::LoadFromOpenFile(
                std::move(file), size,
                fmt::format("bundle cache entry '{}'", BundleCache::EntryPath(d->url, d->options.version)),
                &why);
            if (!b) d->error = why;
            d->bundle = Ref<AssetBundle>(b);
            d->Finish();  // may destroy d
        } else {
            Log::Warningf("bundle cache entry of '{}' was unreadable or damaged ({}); fetching it again",
                          d->url, ec.message());
            d->StartNetwork();
        }
    }
    s.pumping = false;
    s.settle.insert(s.settle.end(), s.later.begin(), s.later.end());
    s.later.clear();
}

void BundleDownload::StartNetwork() {
    Web::WebRequestOptions o;
    o.connectTimeoutSeconds = options.connectTimeoutSeconds;
    o.stallTimeoutSeconds = options.stallTimeoutSeconds;
    o.deadlineSeconds = options.deadlineSeconds < 0 ? Web::TransferLimits::DeadlineFor(options.expectedSize)
                                                    : options.deadlineSeconds;
    // Both callbacks capture a bare this, which relies on this object owning the request and
    // dropping it in Finish, in Abort or with itself.
    o.onData = [this](std::string_view chunk) { return OnChunk(chunk); };
    if (options.useCache && !options.version.IsZero()) {
        std::error_code ec;
        writer = BundleCacheWriter::Begin(url, options.version, options.expectedSize, ec);
        // Not a failure of the download: with writer left null, OnChunk sends the bytes to memory.
        if (!writer) {
            cacheError = "cannot start the cache entry: " + ec.message();
            BundleCache::ReportUnwritable(ec);
        }
    }
    // In memory, the known size is taken at once so the body never moves while it grows.
    if (!writer && options.expectedSize > 0) body.reserve(size_t(options.expectedSize));
    // request stays null until this call returns, which is why OnChunk tests it before asking for
    // a status or a length.
    request = Web::WebRequest::Get(url, {}, std::move(o));
    request->OnDone([this](Web::WebRequest& r) { OnTransferDone(r); });
}

bool BundleDownload::OnChunk(std::string_view chunk) {
    if (request && request->Status() >= 400) {
        // An error answer's body is not the file: neither counted nor stored, and not read on.
        errorBodyBytes += int64_t(chunk.size());
        return errorBodyBytes <= MaxErrorBodyBytes;
    }
    const int64_t length = request ? request->BytesExpected() : -1;
    // The announced length and the running count are both held to the limit. With a limit of 1000,
    // an announced 1500 is refused at the first chunk with received still 0; with no length
    // announced (-1), a chunk of 600 passes and a second one is refused at 1200. The check stands
    // before any storing, so the excess reaches neither the writer nor body.
    if (length <= limit) received += int64_t(chunk.size());
    if (received > limit || length > limit) {
        contentError = true;
        error = options.expectedSize >= 0
                    ? fmt::format("'{}' is longer than the expected {} bytes", url, options.expectedSize)
                    : fmt::format("'{}' is longer than the largest bundle accepted ({} bytes)", url, limit);
        writer.reset();
        body.clear();
        body.shrink_to_fit();
        return false;
    }
    if (!writer) return ToMemory(chunk);
    if (writer->Append(chunk)) return true;
    // The disk refused: the rest goes to memory after what the ".part" already holds.
    cacheError = writer->Error();
    std::string salvaged;
    if (options.expectedSize > 0) salvaged.reserve(size_t(options.expectedSize));
    if (!writer->Salvage(salvaged)) {
        // Neither a network nor a content error, so it has its own flag, which makes
        // OnTransferDone keep this text and skip the load.
        diskFailed = true;
        error = fmt::format("'{}' could not be stored ({}) nor read back from the cache", url, cacheError);
        writer.reset();
        return false;
    }
    writer.reset();
    Log::Warningf("bundle '{}' is not stored in the cache ({}); kept in memory", url, cacheError);
    body = std::move(salvaged);
    // The writer hashed the bytes it took, so this hasher has seen none of them. It starts over on
    // the salvaged bytes, and ToMemory continues from there.
    hasher.Reset();
    hasher.Update(body.data(), body.size());
    return true;
}

bool BundleDownload::ToMemory(std::string_view chunk) {
    hasher.Update(chunk.data(), chunk.size());
    body.append(chunk);
    return true;
}

void BundleDownload::OnTransferDone(Web::WebRequest& r) {
    status = r.Status();
    // Copied now because Finish destroys the request behind r, while DownloadProgress may still
    // need a total.
    announced = r.BytesExpected();
    const Hash128 got = writer ? writer->HashSoFar() : hasher.Finish();
    if (status >= 400) {
        httpError = true;
        // (An error page read no further ends as a refused body: its status says what happened.)
        error = r.IsHttpError() && !r.Error().empty() ? r.Error() : fmt::format("HTTP {}", status);
    } else if (contentError || diskFailed) {
        // Set while the bytes came in; the transport saw a refused sink.
    } else if (r.IsNetworkError()) {
        networkError = true;
        pastDeadline = r.IsPastDeadline();
        error = r.Error();
    } else if (options.expectedSize >= 0 && received != options.expectedSize) {
        // Only a short file gets here, as OnChunk stops a longer one: for example 900 bytes that
        // ended without a network error where 1000 were expected.
        contentError = true;
        error = fmt::format("'{}' is {} bytes where {} were expected", url, received, options.expectedSize);
    } else if (!options.version.IsZero() && got != options.version) {
        contentError = true;
        error = fmt::format("'{}' has content hash {}, not its version {}", url, got.ToString(),
                            options.version.ToString());
    }
    if (httpError || networkError || contentError || diskFailed) {
        writer.reset();  // removes the .part
        body.clear();
        body.shrink_to_fit();
        Finish();
        return;
    }
    StoreAndFinish();
}

void BundleDownload::StoreAndFinish() {
    std::string why;
    AssetBundle* b = nullptr;
    if (writer) {
        std::unique_ptr<ReadableFile> stored;
        if (writer->Commit(&stored)) {
            // A successful Commit can still carry an error text; the bundle is loaded all the
            // same.
            if (!writer->Error().empty()) {
                cacheError = writer->Error();
                Log::Warningf("bundle '{}' is cached but may not survive a crash: {}", url, cacheError);
            }
            b = AssetBundle::LoadFromOpenFile(std::move(stored), uint64_t(received),
                                              fmt::format("bundle from '{}'", url), &why);
        } else {
            cacheError = writer->Error();
            Log::Warningf("bundle '{}' was not stored in the cache: {}", url, cacheError);
            std::string salvaged;
            // These bytes have passed the checks in OnTransferDone, so a failed commit costs only
            // the cache entry. Salvage has to come before the writer is reset.
            if (writer->Salvage(salvaged))
                b = AssetBundle::LoadFromMemory(std::move(salvaged), &why);
            else
                why = fmt::format("'{}' could not be stored ({}) nor read back from the cache", url,
                                  cacheError);
        }
        writer.reset();
    } else {
        b = AssetBundle::LoadFromMemory(std::move(body), &why);
        body = {};
    }
    // Bytes that arrive whole but do not load leave a text in error without setting an error flag.
    if (!b) error = why;
    bundle = Ref<AssetBundle>(b);
    Finish();
}

void BundleDownload::Finish() {
    finished = true;
    request.reset();
    // Moved to a local first, so the function object outlives this download if the callback
    // destroys it. No member may be touched after the call.
    if (auto cb = std::move(done)) cb(*this);  // may destroy this
}

void BundleDownload::Abort() {
    if (finished) return;
    // Without this the next pump would still settle a queued download and call back.
    Forget(this);
    request.reset();
    writer.reset();
    body.clear();
    finished = true;
    networkError = true;
    error = "Request aborted";
}

float BundleDownload::DownloadProgress() const {
    // A failed download falls through and keeps the fraction it had reached.
    if (finished && error.empty()) return 1.0f;
    // With expectedSize -1, 2000 bytes announced and 500 received, the result is 0.25. The saved
    // announced length takes over once the request is gone.
    const int64_t total =
        options.expectedSize >= 0 ? options.expectedSize : (request ? request->BytesExpected() : announced);
    if (total <= 0) return 0.0f;
    return std::clamp(float(double(received) / double(total)), 0.0f, 1.0f);
}

AssetBundle* BundleDownload::GetAssetBundle() const {
    return bundle.get();
}

}  // namespace Engine
