#include "engine/bundle/BundleDownload.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "engine/base/Log.h"
#include "engine/bundle/AssetBundle.h"

namespace Engine {

namespace {
struct State {
    std::vector<BundleDownload*> cacheHits;
    std::vector<BundleDownload*> later;  // started while the pump runs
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
    const bool cached = options.useCache && !options.version.IsZero();
    if (cached && BundleCache::IsVersionCached(d->url, options.version)) {
        d->pendingCacheHit = true;
        (S().pumping ? S().later : S().cacheHits).push_back(d.get());
    } else {
        d->StartNetwork();
    }
    return d;
}

static void Forget(BundleDownload* d) {
    for (auto* list : {&S().cacheHits, &S().later})
        list->erase(std::remove(list->begin(), list->end(), d), list->end());
}

BundleDownload::~BundleDownload() {
    Forget(this);
}

void BundleDownload::PumpAll() {
    State& s = S();
    if (s.cacheHits.empty() || s.pumping) return;
    // One at a time from the live list: a callback may destroy any download (which takes itself
    // off the list); hits started by callbacks wait for the next pump.
    s.pumping = true;
    while (!s.cacheHits.empty()) {
        BundleDownload* d = s.cacheHits.front();
        s.cacheHits.erase(s.cacheHits.begin());
        d->pendingCacheHit = false;
        std::string bytes;
        std::error_code ec;
        if (BundleCache::Read(d->url, d->options.version, bytes, ec)) {
            d->fromCache = true;
            d->received = int64_t(bytes.size());
            d->LoadAndFinish(std::move(bytes));  // may destroy d
        } else {
            Log::Warningf("bundle cache entry of '{}' was unreadable or damaged ({}); fetching it again",
                          d->url, ec.message());
            d->StartNetwork();
        }
    }
    s.pumping = false;
    s.cacheHits.insert(s.cacheHits.end(), s.later.begin(), s.later.end());
    s.later.clear();
}

void BundleDownload::StartNetwork() {
    Web::WebRequestOptions o;
    o.connectTimeoutSeconds = options.connectTimeoutSeconds;
    o.stallTimeoutSeconds = options.stallTimeoutSeconds;
    o.onData = [this](std::string_view chunk) { return OnChunk(chunk); };
    if (options.useCache && !options.version.IsZero()) {
        std::error_code ec;
        writer = BundleCacheWriter::Begin(url, options.version, options.expectedSize, ec);
        if (!writer) cacheError = "cannot start the cache entry: " + ec.message();
    }
    request = Web::WebRequest::Get(url, {}, std::move(o));
    request->OnDone([this](Web::WebRequest& r) { OnTransferDone(r); });
}

bool BundleDownload::OnChunk(std::string_view chunk) {
    // An error answer's body (an HTML page) is not the file: it is neither counted nor stored.
    if (request && request->Status() >= 400) return true;
    received += int64_t(chunk.size());
    if (options.expectedSize >= 0 && received > options.expectedSize) {
        contentError = true;
        error = fmt::format("'{}' is longer than the expected {} bytes", url, options.expectedSize);
        writer.reset();
        return false;
    }
    hasher.Update(chunk.data(), chunk.size());
    body.append(chunk);
    if (writer && !writer->Append(chunk)) {
        cacheError = writer->Error();
        writer.reset();
    }
    return true;
}

void BundleDownload::OnTransferDone(Web::WebRequest& r) {
    status = r.Status();
    announced = r.BytesExpected();
    if (status >= 400) {
        httpError = true;
        error = r.Error().empty() ? fmt::format("HTTP {}", status) : r.Error();
    } else if (contentError) {
        // Set while the bytes came in; the transport saw a refused sink.
    } else if (r.IsNetworkError()) {
        networkError = true;
        error = r.Error();
    } else if (options.expectedSize >= 0 && received != options.expectedSize) {
        contentError = true;
        error = fmt::format("'{}' is {} bytes where {} were expected", url, received, options.expectedSize);
    } else if (!options.version.IsZero() && hasher.Finish() != options.version) {
        contentError = true;
        error = fmt::format("'{}' has content hash {}, not its version {}", url, hasher.Finish().ToString(),
                            options.version.ToString());
    }
    if (httpError || networkError || contentError) {
        writer.reset();  // removes the .part
        body.clear();
        Finish();
        return;
    }
    if (writer) {
        if (!writer->Commit())
            cacheError = writer->Error();
        else if (!writer->Error().empty())
            cacheError = writer->Error();
        writer.reset();
        if (!cacheError.empty())
            Log::Warningf("bundle '{}' was not stored in the cache: {}", url, cacheError);
    }
    LoadAndFinish(std::move(body));
}

void BundleDownload::LoadAndFinish(std::string bytes) {
    std::string why;
    AssetBundle* b = AssetBundle::LoadFromMemory(std::move(bytes), &why);
    if (!b) error = why;
    bundle = Ref<AssetBundle>(b);
    Finish();
}

void BundleDownload::Finish() {
    finished = true;
    request.reset();
    if (auto cb = std::move(done)) cb(*this);  // may destroy this
}

void BundleDownload::Abort() {
    if (finished) return;
    Forget(this);
    request.reset();
    writer.reset();
    body.clear();
    finished = true;
    networkError = true;
    error = "Request aborted";
}

float BundleDownload::DownloadProgress() const {
    if (finished && error.empty()) return 1.0f;
    const int64_t total =
        options.expectedSize >= 0 ? options.expectedSize : (request ? request->BytesExpected() : announced);
    if (total <= 0) return 0.0f;
    return std::clamp(float(double(received) / double(total)), 0.0f, 1.0f);
}

AssetBundle* BundleDownload::GetAssetBundle() const {
    return bundle.get();
}

}  // namespace Engine
