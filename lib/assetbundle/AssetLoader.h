#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "engine/core/RxBinding.h"
#include "engine/rx/FrameStreams.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"
#include "lib/assetbundle/OptimizedAssetLoaderBase.h"

namespace Zelk::AssetBundle {

// The asset-bundle library's entry point. The back end is made on first use from the configured
// LoadType (Network: AssetLoaderFromWebRequest, StreamingAssets: AssetLoaderFromStreamingAssets,
// ResourcesLoad: AssetLoaderFromResources); without a usable configuration every operation fails
// with Null (said once in the log). Loads come back as cold streams: each subscription starts the
// load, unsubscribing does not cancel it, failures are the stream's error (AssetBundleException).
// Values are engine objects by pointer: use them in the frame they arrive, keep a Ref across frames.
// Main thread only; one library per process.
class AssetLoader {
public:
    static bool IsLoading();
    static std::optional<AssetBundleException> Exception();
    // The back end's request list; null while there is no back end (it makes none).
    static const AssetLoaderBase::RecordList* CachedAssetList();
    // One Unit in the first frame without deferred requests or bundles to load, then completion.
    static Engine::Rx::Observable<Engine::Rx::Unit> LoadCompletedAsObservable();

    static void Initialize(std::function<void()> completedEvent, ErrorDelegate errorEvent);

    // The asset `assetName` of the bundle as T (T = Engine::AssetBundle: the bundle itself).
    template <typename T>
    static Engine::Rx::Observable<T*> LoadAsObservable(const std::string& assetBundleName,
                                                       const std::string& assetName,
                                                       bool isAutoUnload = false,
                                                       RetryHandlingDelegate retry = {});
    // A string literal names the asset: without this, ("bundle", "asset") would pick the form below,
    // the literal turned into its auto-unload flag.
    template <typename T>
    static Engine::Rx::Observable<T*> LoadAsObservable(const std::string& assetBundleName,
                                                       const char* assetName, bool isAutoUnload = false,
                                                       RetryHandlingDelegate retry = {}) {
        return LoadAsObservable<T>(assetBundleName, std::string(assetName), isAutoUnload, std::move(retry));
    }
    // The asset named like the bundle's last path segment (the resource at the bundle's path with
    // the resources back end).
    template <typename T>
    static Engine::Rx::Observable<T*> LoadAsObservable(const std::string& assetBundleName,
                                                       bool isAutoUnload = false,
                                                       RetryHandlingDelegate retry = {});
    // The named assets, in order (null where one is missing).
    template <typename T>
    static Engine::Rx::Observable<std::vector<T*>> LoadAsObservable(
        const std::string& assetBundleName, const std::vector<std::string>& assetNames,
        bool isAutoUnload = true, RetryHandlingDelegate retry = {});
    // The scene named like the bundle's last path segment, added to the open scenes by default.
    static Engine::Rx::Observable<Engine::Rx::Unit> LoadSceneAsObservable(
        const std::string& assetBundleName,
        Engine::LoadSceneMode sceneMode = Engine::LoadSceneMode::Additive);
    // Rising progress values of the bundle and its dependencies, then 1 and completion once the
    // bundle is in the cache (at once when it and everything it needs are there already).
    static Engine::Rx::Observable<float> DownloadAsObservable(const std::string& assetBundleName,
                                                              RetryHandlingDelegate retry = {});

    static void LoadScene(const std::string& assetBundleName,
                          Engine::LoadSceneMode sceneMode = Engine::LoadSceneMode::Additive,
                          SceneCompletedDelegate completedEvent = {}, ErrorDelegate errorEvent = {});
    static void UnloadScene(const std::string& assetBundleName, bool isUnloadScene = true,
                            std::function<void()> completedEvent = {});
    static void UnloadAsset(const std::string& assetBundleName, bool isForceRelease = false,
                            bool unloadFlag = false);
    static float DownloadProgress();
    static float DownloadProgress(const std::string& assetBundleName);
    static bool IsAlreadyDownloaded(const std::string& assetBundleName, bool isDependencies = true);
    // Bytes still to download for the bundles and what they need; -1 before Initialize succeeded.
    static int64_t GetDownloadSize(const std::vector<std::string>& assetBundleNames);
    // Removes cached bundle files (all, or those the manifest no longer names), never one of a
    // loaded bundle; returns how many went.
    static int ClearCache(bool onlyUnlisted = false);

    // The decision on a failed bundle: `custom` if given, else the application-wide handlers; with
    // neither (or no retry choice offered) the critical error is taken. A handler that throws before
    // it chose counts as none.
    static void RetryHandling(const AssetBundleException& exception, std::function<void()> retryEvent,
                              std::function<void()> errorEvent, std::function<void()> ignoreEvent,
                              const RetryHandlingDelegate& custom);
    // The application-wide decision handlers (they survive Release).
    static Engine::Event<const AssetBundleException&, std::function<void()>, std::function<void()>,
                         std::function<void()>>&
    RetryHandlingEvent();

    // Variant suffixes the resources back end tries, in order, for a missing path; none by default.
    // A variant that is empty or holds "/" is refused with ArgumentException (nothing changes).
    static const std::optional<std::vector<std::string>>& Variants();
    static void SetVariants(std::optional<std::vector<std::string>> variants);

    // Tears the library down; the next use makes a new back end (to be initialised again).
    static void Release();
    // The critical-error teardown of `loader` (the facade's own, or one made by hand).
    static void Release(AssetLoaderBase* loader, const AssetBundleException& cause);

private:
    static AssetLoaderBase* Loader();
    // The error for operations without a back end.
    static std::exception_ptr NoLoader();
    template <typename T>
    static std::vector<T*> Cast(const std::vector<Engine::Object*>& assets) {
        std::vector<T*> out;
        out.reserve(assets.size());
        for (Engine::Object* o : assets) out.push_back(static_cast<T*>(o));
        return out;
    }
    static std::string LastSegment(const std::string& name);
    // A one-asset stream: `start(loader, done, error)` begins the load for each subscription.
    template <typename T, typename Start>
    static Engine::Rx::Observable<T*> Single(Start start);
};

// --- Templates

namespace Detail {
// Emits one value and completes; a subscriber's exception becomes the stream's error.
template <typename T>
void EmitLast(const Engine::Rx::ObserverPtr<T>& observer, const T& value) {
    try {
        observer->OnNext(value);
    } catch (...) {
        observer->OnError(std::current_exception());
        return;
    }
    observer->OnCompleted();
}
template <typename T>
ErrorDelegate StreamError(const Engine::Rx::ObserverPtr<T>& observer) {
    return [observer](const AssetBundleException& e) { observer->OnError(std::make_exception_ptr(e)); };
}
}  // namespace Detail

template <typename T, typename Start>
Engine::Rx::Observable<T*> AssetLoader::Single(Start start) {
    return Engine::Rx::Observable<T*>::Create([start](const Engine::Rx::ObserverPtr<T*>& observer) {
        AssetLoaderBase* loader = Loader();
        if (!loader) {
            observer->OnError(NoLoader());
            return Engine::Rx::Disposable::Empty;
        }
        start(
            *loader,
            [observer](Engine::Object* asset) { Detail::EmitLast(observer, static_cast<T*>(asset)); },
            Detail::StreamError(observer));
        return Engine::Rx::Disposable::Empty;
    });
}

template <typename T>
Engine::Rx::Observable<T*> AssetLoader::LoadAsObservable(const std::string& bundle,
                                                         const std::string& assetName, bool isAutoUnload,
                                                         RetryHandlingDelegate retry) {
    return Single<T>([=](AssetLoaderBase& loader, AssetCompletedDelegate done, ErrorDelegate error) {
        loader.Load(bundle, assetName, isAutoUnload, AssetType::Of<T>(), std::move(done), std::move(error),
                    retry);
    });
}

template <typename T>
Engine::Rx::Observable<T*> AssetLoader::LoadAsObservable(const std::string& bundle, bool isAutoUnload,
                                                         RetryHandlingDelegate retry) {
    return Single<T>([=](AssetLoaderBase& loader, AssetCompletedDelegate done, ErrorDelegate error) {
        loader.Load(bundle, isAutoUnload, AssetType::Of<T>(), std::move(done), std::move(error), retry);
    });
}

template <typename T>
Engine::Rx::Observable<std::vector<T*>> AssetLoader::LoadAsObservable(
    const std::string& bundle, const std::vector<std::string>& assetNames, bool isAutoUnload,
    RetryHandlingDelegate retry) {
    using Array = std::vector<T*>;
    return Engine::Rx::Observable<Array>::Create([=](const Engine::Rx::ObserverPtr<Array>& observer) {
        AssetLoaderBase* loader = Loader();
        if (!loader) {
            observer->OnError(NoLoader());
            return Engine::Rx::Disposable::Empty;
        }
        if (auto* optimized = dynamic_cast<OptimizedAssetLoaderBase*>(loader)) {
            optimized->Load(
                bundle, assetNames, isAutoUnload, AssetType::Of<T>(),
                [observer](const std::vector<Engine::Object*>& assets) {
                    Detail::EmitLast(observer, Cast<T>(assets));
                },
                Detail::StreamError(observer), retry);
            return Engine::Rx::Disposable::Empty;
        }
        // Resources: one load per name, no auto-unload and no retry handler; the results in the
        // order of the names whatever order they finish in; the first failure fails the lot.
        struct Gather {
            std::vector<T*> assets;
            size_t left = 0;
            bool failed = false;
        };
        auto gather = std::make_shared<Gather>();
        gather->assets.assign(assetNames.size(), nullptr);
        gather->left = assetNames.size();
        if (assetNames.empty()) {
            Detail::EmitLast(observer, Array{});
            return Engine::Rx::Disposable::Empty;
        }
        for (size_t i = 0; i < assetNames.size(); ++i) {
            loader->Load(
                bundle, assetNames[i], false, AssetType::Of<T>(),
                [observer, gather, i](Engine::Object* asset) {
                    if (gather->failed) return;
                    gather->assets[i] = static_cast<T*>(asset);
                    if (--gather->left == 0) Detail::EmitLast(observer, gather->assets);
                },
                [observer, gather](const AssetBundleException& e) {
                    if (gather->failed) return;
                    gather->failed = true;
                    observer->OnError(std::make_exception_ptr(e));
                },
                {});
        }
        return Engine::Rx::Disposable::Empty;
    });
}

}  // namespace Zelk::AssetBundle
