/*
 * Turns load calls for assets, asset lists and scenes into bundle requests, and runs the transfers
 * that fetch bundles and manifests. The Load calls settle the bundle name and go to a Defer
 * method, which leaves the real load to SetManifestLoadedDelegate. The Fetch methods start a
 * download, hand it to WatchTransfer and turn its end into either a completed or an error
 * callback. FetchBundle depends on the manifest, which supplies the file name, hash and size.
 * Deferred closures refer to the loader weakly, and transfer closures do the same with the bundle
 * record, so neither is kept alive by them.
 */
#include "lib/assetbundle/OptimizedAssetLoaderBase.h"

#include <ctime>

#include "engine/base/CallbackGuard.h"
#include "engine/base/Log.h"
#include "engine/base/PathRules.h"
#include "engine/platform/Application.h"
#include "engine/web/TransferLimits.h"
#include "engine/web/WebRequest.h"
#include "lib/assetbundle/AssetBundleConfig.h"
#include "lib/assetbundle/AssetBundleLog.h"
#include "lib/assetbundle/AssetBundleUtil.h"
#include "lib/assetbundle/StringExtensions.h"

namespace Zelk::AssetBundle {

// Requests the bundle once and picks all the named assets from it. The result has one entry for
// each name, in the same order, with null where an asset is absent or does not cast to the type.
// One asset found is enough for success: of {a, b} with only b present, the caller gets {null, b}.
// With none found, or an empty list of names, the load ends in a Null error.
void OptimizedAssetLoaderBase::LoadFiles(const std::string& bundle,
                                         const std::vector<std::string>& assetNames, bool isAutoUnload,
                                         const AssetType& type, AssetsCompletedDelegate completedEvent,
                                         ErrorDelegate errorEvent, RetryHandlingDelegate retry) {
    // The bundle may arrive after the loader has gone. The callbacks can still be served then;
    // only the Unload at the end is skipped.
    Engine::Ref<AssetLoaderBase> self(this);
    Request(
        bundle,
        [self, bundle, assetNames, isAutoUnload, type, completedEvent,
         errorEvent](Engine::AssetBundle* loaded) {
            std::vector<Engine::Object*> assets(assetNames.size(), nullptr);
            bool any = false;
            for (size_t i = 0; i < assetNames.size(); ++i) {
                // When the bundle itself is what was asked for, every entry is that same bundle
                // and the names serve only to set the length.
                if (type.wholeBundle)
                    assets[i] = loaded;
                else if (loaded && loaded->Contains(assetNames[i]))
                    assets[i] = type.cast(loaded->LoadAsset(assetNames[i]));
                any = any || assets[i];
            }
            if (any) {
                // The callback comes before the Unload below, so with isAutoUnload the assets are
                // handed over while the hold on the bundle is still in place.
                if (completedEvent)
                    Engine::RunGuarded([&] { completedEvent(assets); },
                                       [] { return std::string("an assets callback"); });
            } else {
                AssetBundleLog::Error("Null", bundle);
                if (errorEvent) errorEvent(AssetBundleException(ErrorType::Null));
            }
            // Without any asset the caller has nothing to give the hold back with.
            if (isAutoUnload || !any)
                if (AssetLoaderBase* loader = self.get()) loader->Unload(bundle);
        },
        DropHoldThen(bundle, errorEvent), std::move(retry));
}

// Bundle and asset name are taken by value, and [=] copies `type` too although it is a reference
// parameter, so the delegate can run after the caller's arguments are gone. If the loader is gone
// by then, neither callback is called from here.
void OptimizedAssetLoaderBase::DeferLoadFile(std::string bundle, std::string assetName, bool isAutoUnload,
                                             const AssetType& type, AssetCompletedDelegate completedEvent,
                                             ErrorDelegate errorEvent, RetryHandlingDelegate retry) {
    Engine::Ref<OptimizedAssetLoaderBase> self(this);
    SetManifestLoadedDelegate(
        [=] {
            if (auto* loader = self.get())
                loader->LoadFile(bundle, assetName, isAutoUnload, type, completedEvent, errorEvent, retry);
        },
        errorEvent);
}

// Same pattern as DeferLoadFile, with the list of names copied into the delegate.
void OptimizedAssetLoaderBase::DeferLoadFiles(std::string bundle, std::vector<std::string> assetNames,
                                              bool isAutoUnload, const AssetType& type,
                                              AssetsCompletedDelegate completedEvent,
                                              ErrorDelegate errorEvent, RetryHandlingDelegate retry) {
    Engine::Ref<OptimizedAssetLoaderBase> self(this);
    SetManifestLoadedDelegate(
        [=] {
            if (auto* loader = self.get())
                loader->LoadFiles(bundle, assetNames, isAutoUnload, type, completedEvent, errorEvent, retry);
        },
        errorEvent);
}

// The scene variant has neither an asset type nor a retry handler to carry along.
void OptimizedAssetLoaderBase::DeferLoadSceneFile(std::string bundle, std::string sceneName,
                                                  Engine::LoadSceneMode sceneMode,
                                                  SceneCompletedDelegate completedEvent,
                                                  ErrorDelegate errorEvent) {
    Engine::Ref<OptimizedAssetLoaderBase> self(this);
    SetManifestLoadedDelegate(
        [=] {
            if (auto* loader = self.get())
                loader->LoadSceneFile(bundle, sceneName, sceneMode, completedEvent, errorEvent);
        },
        errorEvent);
}

// Changes ASCII letters only, and only when lowerCaseNames is set; otherwise the name goes through
// untouched.
std::string OptimizedAssetLoaderBase::NameFor(const std::string& bundle) const {
    return lowerCaseNames ? Engine::ToLowerAscii(bundle) : bundle;
}

void OptimizedAssetLoaderBase::Load(const std::string& bundle, const std::string& assetName,
                                    bool isAutoUnload, const AssetType& type,
                                    AssetCompletedDelegate completed, ErrorDelegate error,
                                    RetryHandlingDelegate retry) {
    DeferLoadFile(NameFor(bundle), assetName, isAutoUnload, type, std::move(completed), std::move(error),
                  std::move(retry));
}

void OptimizedAssetLoaderBase::Load(const std::string& bundle, bool isAutoUnload, const AssetType& type,
                                    AssetCompletedDelegate completed, ErrorDelegate error,
                                    RetryHandlingDelegate retry) {
    // The asset name is cut from the bundle name as the caller wrote it, before any lower-casing.
    // With lowerCaseNames set, "UI/Icons" loads asset "Icons" from bundle "ui/icons".
    DeferLoadFile(NameFor(bundle), AssetNameOf(bundle), isAutoUnload, type, std::move(completed),
                  std::move(error), std::move(retry));
}

void OptimizedAssetLoaderBase::LoadAll(const std::string& bundle, const std::vector<std::string>& assetNames,
                                       bool isAutoUnload, const AssetType& type,
                                       AssetsCompletedDelegate completed, ErrorDelegate error,
                                       RetryHandlingDelegate retry) {
    // The bundle name is lower-cased here whatever lowerCaseNames says; the asset names keep their
    // case.
    DeferLoadFiles(Engine::ToLowerAscii(bundle), assetNames, isAutoUnload, type, std::move(completed),
                   std::move(error), std::move(retry));
}

void OptimizedAssetLoaderBase::LoadScene(const std::string& bundle, const std::string& sceneName,
                                         Engine::LoadSceneMode sceneMode, SceneCompletedDelegate completed,
                                         ErrorDelegate error) {
    DeferLoadSceneFile(NameFor(bundle), sceneName, sceneMode, std::move(completed), std::move(error));
}

// Adds the local time so that the URL changes from one second to the next; two calls within the
// same second give the same URL. The url passed in must not have a query part yet, since the stamp
// starts one.
std::string OptimizedAssetLoaderBase::StampedUrl(const std::string& url) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Four digits of year and five two-digit fields make 14 characters, plus the terminating zero:
    // 15 of the 16 bytes.
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return url + "?t=" + stamp;
}

// Looks at the connection at the moment of the call, not at when the transfer broke. Every failure
// with a network present counts as NotFound.
ErrorType OptimizedAssetLoaderBase::NetworkFailure() {
    return Engine::Application::internetReachability() == Engine::NetworkReachability::NotReachable
               ? ErrorType::NotConnected
               : ErrorType::NotFound;
}

namespace {
// A stall is reported first, whatever error text the download has. Without a stall and without a
// text, nothing is logged.
void SayWhy(const std::string& what, Engine::BundleDownload& d, bool stalled) {
    if (stalled)
        Engine::Log::Warningf("asset bundle '{}': no new byte for {} s; given up", what,
                              (AssetBundleConfig::Instance() ? AssetBundleConfig::TimeOutSeconds() : 0.0f));
    else if (!d.Error().empty())
        Engine::Log::Warningf("asset bundle '{}': {}", what, d.Error());
}
// The end of a bundle transfer: the bundle, or the judged error (a bundle that came with a failure
// is not used).
std::function<void(Engine::BundleDownload&, bool)> Outcome(
    std::string what, std::function<ErrorType(Engine::BundleDownload&, bool)> judge,
    BundleCompletedDelegate completedEvent, ErrorDelegate errorEvent,
    std::weak_ptr<CachedAssetBundleData> record = {}) {
    // Both callbacks are called without a test, so they must be set. `judge` alone decides
    // success: on None the bundle pointer is passed on as it is. The default empty `record` makes
    // the FromCache step a no-op, as for manifest bundles.
    return [what, judge, completedEvent, errorEvent, record](Engine::BundleDownload& d, bool stalled) {
        const ErrorType kind = judge(d, stalled);
        if (kind == ErrorType::None) {
            // Set before completedEvent, so whoever handles the completion already reads the right
            // origin from the record.
            if (auto r = record.lock()) r->FromCache = d.FromCache();
            completedEvent(d.GetAssetBundle());
            return;
        }
        SayWhy(what, d, stalled);
        // A bundle can exist even though the judge refused it. It is unloaded before the error
        // goes out, because the error callback gets only the error kind and could not release it.
        if (Engine::AssetBundle* b = d.GetAssetBundle()) b->Unload(true);
        errorEvent(AssetBundleException(kind));
    };
}
}  // namespace

// Downloads the bundle of `record` under the file name, hash and size that the manifest gives. If
// the manifest entry, its hash or the base URL is missing, it reports a Null error and starts no
// transfer.
void OptimizedAssetLoaderBase::FetchBundle(const RecordPtr& record, bool useCache, BundleJudge judge,
                                           BundleCompletedDelegate completedEvent, ErrorDelegate errorEvent) {
    const std::string name = record->AssetBundleName();
    const auto* info = assetBundleManifest ? assetBundleManifest->GetInfo(name) : nullptr;
    const auto base = AssetBundleUtil::PlatformBaseUrl();
    if (!info || !base || info->Hash().IsZero()) {
        // An all-zero hash would turn the content check and the cache off: refused as well.
        Engine::Log::Warningf("asset bundle '{}': {}", name,
                              !base  ? "no base URL (no configuration)"
                              : info ? "its manifest hash is all zeros, so nothing to check its file against"
                                     : "not in the manifest, so nothing to check its file against");
        Fail(errorEvent, ErrorType::Null, "Null", name);
        return;
    }
    Engine::BundleDownloadOptions options;
    options.version = info->Hash();
    options.expectedSize = info->FileSize();
    options.useCache = useCache;
    // Reset before the transfer starts, so that a repeated fetch for the same record does not show
    // the progress or origin of the one before.
    record->Progress = 0;
    record->FromCache = false;
    auto download = std::shared_ptr<Engine::BundleDownload>(Engine::BundleDownload::Get(
        StringExtensions::UrlCombine(*base, record->GetFilename(*assetBundleManifest)), options));
    // Neither the progress callback nor the outcome keeps the record alive. If it is dropped
    // during the transfer, progress goes nowhere, but the completed or error callback still comes.
    std::weak_ptr<CachedAssetBundleData> weak = record;
    WatchTransfer<Engine::BundleDownload>(
        std::move(download),
        [weak](float progress) {
            if (auto r = weak.lock()) r->Progress = progress;
        },
        Outcome(name, std::move(judge), std::move(completedEvent), std::move(errorEvent), weak));
}

// The manifest bundle is fetched before there is a manifest to look it up in, so it goes by URL
// with default options. There is no record to update either, hence no progress callback, and the
// URL stands in for the name in the log.
void OptimizedAssetLoaderBase::FetchManifestBundle(const std::string& url, BundleJudge judge,
                                                   BundleCompletedDelegate completedEvent,
                                                   ErrorDelegate errorEvent) {
    auto download = std::shared_ptr<Engine::BundleDownload>(Engine::BundleDownload::Get(url, {}));
    WatchTransfer<Engine::BundleDownload>(
        std::move(download), nullptr,
        Outcome(url, std::move(judge), std::move(completedEvent), std::move(errorEvent)));
}

// Fetches a manifest as plain bytes and parses it. A stall or a passed deadline gives Timeout, a
// network or HTTP failure gives the caller's transferFailure, and a body that does not parse gives
// Null.
void OptimizedAssetLoaderBase::FetchCustomManifest(const std::string& url, ErrorType transferFailure,
                                                   ManifestCompletedDelegate completedEvent,
                                                   ErrorDelegate errorEvent) {
    Engine::Web::WebRequestOptions options;
    // Outside bytes: no more than the reader would inflate, and in no more than the overall limit.
    options.maxBodyBytes = CustomAssetBundleManifest::DefaultMaxInflatedSize;
    options.deadlineSeconds = Engine::Web::TransferLimits::DeadlineFor(-1);
    auto request = std::shared_ptr<Engine::Web::WebRequest>(Engine::Web::WebRequest::Get(url, {}, options));
    WatchTransfer<Engine::Web::WebRequest>(
        std::move(request), nullptr,
        [url, transferFailure, completedEvent, errorEvent](Engine::Web::WebRequest& r, bool stalled) {
            if (stalled) {
                Engine::Log::Warningf(
                    "bundle manifest '{}': no new byte for {} s; given up", url,
                    (AssetBundleConfig::Instance() ? AssetBundleConfig::TimeOutSeconds() : 0.0f));
                errorEvent(AssetBundleException(ErrorType::Timeout));
                return;
            }
            // Tested before the general network errors, so that a request past its deadline is
            // reported as Timeout even if it also counts as a network error.
            if (r.IsPastDeadline()) {
                Engine::Log::Warningf("bundle manifest '{}': {}; given up", url, r.Error());
                errorEvent(AssetBundleException(ErrorType::Timeout));
                return;
            }
            if (r.IsNetworkError() || r.IsHttpError()) {
                Engine::Log::Warningf("bundle manifest '{}': {}", url, r.Error());
                errorEvent(AssetBundleException(transferFailure));
                return;
            }
            std::string why;
            auto manifest = CustomAssetBundleManifest::Parse(r.Body(), why);
            if (!manifest) {
                Engine::Log::Warningf("bundle manifest '{}' is unreadable: {}", url, why);
                errorEvent(AssetBundleException(ErrorType::Null));
                return;
            }
            completedEvent(std::move(*manifest));
        });
}

// Returns the part after the last slash: "ui/icons/shop" gives "shop", and a name without a slash
// comes back whole. A trailing slash gives an empty string.
std::string OptimizedAssetLoaderBase::AssetNameOf(const std::string& bundle) {
    const auto slash = bundle.rfind('/');
    return slash == std::string::npos ? bundle : bundle.substr(slash + 1);
}

}  // namespace Zelk::AssetBundle
