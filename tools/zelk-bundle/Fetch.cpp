#include "tools/zelk-bundle/Fetch.h"

#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <set>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/base/Trace.h"
#include "engine/bundle/BundleCache.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Runtime.h"
#include "engine/core/WallClockFrames.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Screen.h"
#include "engine/web/TransferLimits.h"
#include "lib/assetbundle/AssetBundleConfig.h"
#include "lib/assetbundle/AssetBundleUtil.h"
#include "lib/assetbundle/AssetLoader.h"
#include "lib/assetbundle/AssetLoaderFromWebRequest.h"
#include "tools/zelk-bundle/Commands.h"
#include "tools/zelk-bundle/Progress.h"

namespace ZelkBundle {

using namespace Zelk::AssetBundle;

bool ParseOnError(const std::string& text, FetchOptions& o) {
    if (text == "critical")
        o.onError = FetchOptions::OnError::Critical;
    else if (text == "ignore")
        o.onError = FetchOptions::OnError::Ignore;
    else if (text.starts_with("retry:")) {
        auto k = Engine::ParseWholeNumber(std::string_view(text).substr(6), 1000);
        if (!k) return false;
        o.onError = FetchOptions::OnError::Retry;
        o.retries = int(*k);
    } else {
        return false;
    }
    return true;
}

namespace {

// Hands the code back so that a caller can report and return in one statement.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "zelk-bundle: %s\n", message.c_str());
    return code;
}

// The engine for one fetch: headless, frames of wall-clock length, the shipped configuration.
class Session {
public:
    explicit Session(const FetchOptions& o) {
        Engine::Log::SetInfoToStderr(false);
        Engine::RuntimeConfig config;
        config.assetsRoot = AssetsRoot();
        config.render = false;
        config.runStartupHooks = false;
        Engine::Runtime::Initialize(config);
        Engine::Screen::Apply(*Engine::DeviceProfile::Find(o.device));
        if (!o.cacheDir.empty()) Engine::BundleCache::SetRoot(o.cacheDir);
        if (o.offline)
            Engine::Application::SetInternetReachability(Engine::NetworkReachability::NotReachable);
        frames.emplace(16);
    }
    ~Session() {
        Engine::Trace::Close();
        Engine::Runtime::Shutdown();
    }
    // Frames wait for the network at most one sixtieth of a second, so an idle fetch does not spin.
    void Frame() { frames->Frame(); }
    template <typename P>
    void RunUntil(P done) {
        frames->RunUntil(done);
    }

private:
    // Optional, so that it can be made at the end of the constructor, after the runtime is
    // initialized.
    std::optional<Engine::WallClockFrames> frames;
};

}  // namespace

int Fetch(const FetchOptions& o) {
    if (!o.trace.empty() && !Engine::Trace::Open(o.trace))
        return Fail(1, fmt::format("cannot open the trace '{}'", o.trace));
    // With the trace on standard output, the result lines go to standard error.
    FILE* out = Engine::Trace::ToStdout() ? stderr : stdout;
    Session session(o);
    if (!AssetBundleConfig::Instance())
        return Fail(
            1, fmt::format("no configuration '{}' under '{}'", AssetBundleConfig::ConfigName, AssetsRoot()));
    if (AssetBundleConfig::LoadType() != LoadType::Network)
        return Fail(1, fmt::format("'{}' does not load from a server (loadType {})",
                                   AssetBundleConfig::ConfigName, int(AssetBundleConfig::LoadType())));
    AssetBundleUtil::SetResourceServerAddress(o.server);
    if (o.version) AssetBundleConfig::SetAssetVersion(*o.version);
    if (o.timeout) AssetBundleConfig::Instance()->timeOutSeconds = *o.timeout;
    if (o.deadline) {
        // One limit for every transfer, whatever its size.
        Engine::Web::TransferLimits::BaseSeconds = *o.deadline;
        Engine::Web::TransferLimits::MinBytesPerSecond = 0;
        Engine::Web::TransferLimits::UnknownSizeSeconds = *o.deadline;
    }
    if (o.clearCache) {
        const int removed = AssetLoader::ClearCache();
        std::fprintf(stderr, "zelk-bundle: cleared the cache (%d files)\n", removed);
    }

    std::optional<ErrorType> manifestError;
    bool initialized = false;
    AssetLoader::Initialize([&] { initialized = true; },
                            [&](const AssetBundleException& e) { manifestError = e.GetErrorType(); });
    session.RunUntil([&] { return initialized || manifestError; });
    if (manifestError)
        return Fail(FetchManifestFailed,
                    fmt::format("the manifest under {} failed: {}",
                                AssetBundleUtil::PlatformBaseUrl().value_or(""), ToString(*manifestError)));

    const CustomAssetBundleManifest* manifest = AssetLoaderFromWebRequest::Instance()->Manifest();
    std::vector<std::string> loads = o.bundles;
    if (loads.empty() && o.downloads.empty()) loads = manifest->GetAllAssetBundles();
    std::vector<std::string> everything = loads;
    everything.insert(everything.end(), o.downloads.begin(), o.downloads.end());
    const int64_t toDownload = AssetLoader::GetDownloadSize(everything);
    if (o.size) {
        std::fprintf(out, "download %lld bytes\n", static_cast<long long>(toDownload));
        AssetLoader::Release();
        return FetchAllLoaded;
    }

    // Byte progress: a bar on a terminal (every frame), else a plain line per bundle that ended. The
    // bar leaves its line to every line of text written meanwhile.
    Progress progress("fetch", toDownload, true);

    // The decision on a failed download: retry K times in a row, then ignore.
    int retriesInARow = 0;
    std::optional<Engine::Event<const AssetBundleException&, std::function<void()>, std::function<void()>,
                                std::function<void()>>::Id>
        handler;
    if (o.onError != FetchOptions::OnError::Critical) {
        handler = AssetLoader::RetryHandlingEvent().Add(
            [&](const AssetBundleException& e, std::function<void()> retry, std::function<void()>,
                std::function<void()> ignore) {
                if (o.onError == FetchOptions::OnError::Retry && retriesInARow < o.retries) {
                    ++retriesInARow;
                    progress.Clear();
                    std::fprintf(stderr, "zelk-bundle: %s; retrying (%d of %d)\n", ToString(e.GetErrorType()),
                                 retriesInARow, o.retries);
                    retry();
                    return;
                }
                retriesInARow = 0;
                ignore();
            });
    }

    // One line per bundle that ended for good, as it ends.
    std::map<std::string, BundleResult> results;
    std::string lastEnded;
    auto finished = AssetLoaderBase::BundleFinished().Add([&](const BundleResult& r) {
        if (r.loaded) retriesInARow = 0;
        results[r.name] = r;
        lastEnded = r.name;
        progress.Clear();
        std::fprintf(out, "%s %s %s %lld\n", r.name.c_str(),
                     r.loaded ? (r.cached ? "cached" : "loaded") : "failed", ToString(r.error),
                     static_cast<long long>(r.bytes));
        std::fflush(out);
    });

    // Every stream of a request ends (a critical error ends them all, with its error).
    struct Stream {
        std::string name;
        bool ended = false;
        std::optional<ErrorType> error;
    };
    std::vector<std::shared_ptr<Stream>> streams;
    auto follow = [&](const std::string& name) {
        auto s = std::make_shared<Stream>();
        s->name = name;
        streams.push_back(s);
        return s;
    };
    auto onError = [](std::shared_ptr<Stream> s) {
        return [s](std::exception_ptr e) {
            s->ended = true;
            try {
                std::rethrow_exception(e);
            } catch (const AssetBundleException& x) {
                s->error = x.GetErrorType();
            } catch (...) {
                s->error = ErrorType::Null;
            }
        };
    };
    for (const std::string& name : loads) {
        auto s = follow(name);
        AssetLoader::LoadAsObservable<Engine::AssetBundle>(name).Subscribe(
            [](Engine::AssetBundle*) {}, onError(s), [s] { s->ended = true; });
    }
    for (const std::string& name : o.downloads) {
        auto s = follow(name);
        AssetLoader::DownloadAsObservable(name).Subscribe([](float) {}, onError(s), [s] { s->ended = true; });
    }

    int64_t doneBytes = 0;
    size_t reported = 0;
    auto allEnded = [&] {
        for (const auto& s : streams)
            if (!s->ended) return false;
        return true;
    };
    while (!allEnded()) {
        session.Frame();
        if (toDownload <= 0) continue;
        doneBytes = 0;
        std::string current;
        for (const auto& [name, r] : results)
            if (r.loaded && !r.cached) doneBytes += r.bytes;
        if (const auto* list = AssetLoader::CachedAssetList())
            for (const auto& record : *list)
                if (record->IsStartLoading && !record->IsLoadCompleted()) {
                    doneBytes += int64_t(
                        double(record->Progress) *
                        double(manifest ? manifest->GetAssetBundleFileSize(record->AssetBundleName()) : 0));
                    current = record->AssetBundleName();
                }
        if (progress.IsTerminal())
            progress.Step(doneBytes, current);
        else if (results.size() != reported)
            progress.Step(doneBytes, lastEnded);
        reported = results.size();
    }
    progress.Finish();

    // Requests that never reached a result of their own (dropped by a critical error, refused).
    bool anyFailed = false;
    for (const auto& s : streams) {
        if (!s->error) continue;
        anyFailed = true;
        if (!results.count(s->name)) {
            std::fprintf(out, "%s failed %s 0\n", s->name.c_str(), ToString(*s->error));
            results[s->name] = {s->name, false, false, 0, *s->error, false};
        }
    }
    bool critical = false;
    for (const auto& [name, r] : results) {
        anyFailed = anyFailed || !r.loaded;
        critical = critical || r.critical;
    }
    AssetLoaderBase::BundleFinished().Remove(finished);
    if (handler) AssetLoader::RetryHandlingEvent().Remove(*handler);
    AssetLoader::Release();
    session.Frame();
    if (critical) return FetchCritical;
    return anyFailed ? FetchSomeFailed : FetchAllLoaded;
}

}  // namespace ZelkBundle
