#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Event.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/SceneManager.h"
#include "engine/rx/IDisposable.h"
#include "lib/assetbundle/AssetBundleException.h"
#include "lib/assetbundle/CachedAssetBundleData.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"

namespace Zelk::AssetBundle {

// The type a load asks for, for the type-erased loads of the loaders: `cast` gives the asset as that
// type (null when it is not one; a component type gives the template's component). Of<Engine::
// AssetBundle>() asks for the loaded bundle itself.
struct AssetType {
    Engine::Object* (*cast)(Engine::Object*) = nullptr;
    bool wholeBundle = false;

    template <typename T>
    static AssetType Of() {
        if constexpr (std::is_same_v<T, Engine::AssetBundle>) {
            return {
                [](Engine::Object* o) -> Engine::Object* { return dynamic_cast<Engine::AssetBundle*>(o); },
                true};
        } else {
            return {[](Engine::Object* o) -> Engine::Object* { return Engine::AssetBundle::As<T>(o); },
                    false};
        }
    }
};

using ErrorDelegate = std::function<void(const AssetBundleException& exception)>;
using AssetCompletedDelegate = std::function<void(Engine::Object* asset)>;
using AssetsCompletedDelegate = std::function<void(const std::vector<Engine::Object*>& assets)>;
using BundleCompletedDelegate = std::function<void(Engine::AssetBundle* bundle)>;
using SceneCompletedDelegate = std::function<void(Engine::Scene* scene)>;
using ManifestCompletedDelegate = std::function<void(CustomAssetBundleManifest manifest)>;
using ManifestLoadedDelegate = std::function<void()>;

template <typename T>
class LoaderInstance;

// How a bundle's download ended for good: loaded (from the cache or not), or failed with a
// decision (ignore or critical). Heard through AssetLoaderBase::BundleFinished.
struct BundleResult {
    std::string name;
    bool loaded = false;
    bool cached = false;  // loaded from the bundle cache
    int64_t bytes = 0;    // the bundle file's size when loaded
    ErrorType error = ErrorType::None;
    bool critical = false;  // failed, and the library was torn down for it
};

// The engine component that runs the asset-bundle library: it fetches the custom manifest, keeps
// the requested bundles as reference-counted records (request order, every bundle behind the
// bundles it needs), downloads one at a time through its back end, hands bundles and assets to the
// waiting callbacks, asks the application what to do about a failed download (retry, give up
// everything, skip the bundle), and unloads a bundle when its last holder lets go.
//
// Every failure reaches a callback as an AssetBundleException, never an exception thrown at the
// caller. Nothing waits for ever: a critical error or Release() ends every pending and deferred
// request with an error, once. Bundle names are outside input: each request checks its name and
// refuses an unsafe one with Null. Main thread only; per-frame work runs in the frame updates of
// this component.
class AssetLoaderBase : public Engine::Behaviour {
    ENGINE_TYPE(AssetLoaderBase, Engine::Behaviour, "Zelk.AssetBundle.AssetLoaderBase")

public:
    using RecordPtr = std::shared_ptr<CachedAssetBundleData>;
    using RecordList = std::list<RecordPtr>;

    // The asset name of the engine's own manifest inside its manifest bundle.
    static constexpr const char* ManifestBundleName = "AssetBundleManifest";

    ~AssetLoaderBase() override;

    // Deferred requests or bundles still to load.
    virtual bool IsLoading() const;
    // The failure waiting for a retry decision; none while the queue may run.
    virtual const std::optional<AssetBundleException>& Exception() const { return exception; }
    virtual void SetException(std::optional<AssetBundleException> value) { exception = std::move(value); }

    // --- The back end's operations.
    // The asset `assetName` of the bundle, as `type`; `isAutoUnload` drops the request's hold on the
    // bundle once the asset was delivered (the asset stays usable).
    virtual void Load(const std::string& assetBundleName, const std::string& assetName, bool isAutoUnload,
                      const AssetType& type, AssetCompletedDelegate completedEvent, ErrorDelegate errorEvent,
                      RetryHandlingDelegate retryHandlingEvent) = 0;
    // The asset named like the bundle's last path segment.
    virtual void Load(const std::string& assetBundleName, bool isAutoUnload, const AssetType& type,
                      AssetCompletedDelegate completedEvent, ErrorDelegate errorEvent,
                      RetryHandlingDelegate retryHandlingEvent) = 0;
    virtual void LoadScene(const std::string& assetBundleName, const std::string& sceneName,
                           Engine::LoadSceneMode sceneMode = Engine::LoadSceneMode::Additive,
                           SceneCompletedDelegate completedEvent = {}, ErrorDelegate errorEvent = {}) = 0;
    // The engine's own manifest bundle at `url` (the caller owns its unloading).
    virtual void LoadManifest(const std::string& url, BundleCompletedDelegate completedEvent,
                              ErrorDelegate errorEvent) = 0;
    // Calls exactly one callback, once: the parsed manifest or an error.
    virtual void LoadCustomManifest(const std::string& url, ManifestCompletedDelegate completedEvent,
                                    ErrorDelegate errorEvent) = 0;
    // Calls exactly one callback, once, and keeps the record's Progress up to date meanwhile.
    virtual void LoadBundle(const RecordPtr& cachedAssetData, BundleCompletedDelegate completedEvent,
                            ErrorDelegate errorEvent) = 0;

    // --- The core's operations.
    // Fetches the custom manifest, then starts the frame work. A second call while the first runs
    // joins it; a call after it succeeded completes at once.
    virtual void Initialize(std::function<void()> completedEvent, ErrorDelegate errorEvent);
    // Drops the scene's bundle hold; with `isUnloadScene` unloads the scene first and then calls
    // `completedEvent` (never called without it).
    virtual void UnloadScene(const std::string& assetBundleName, const std::string& sceneName,
                             bool isUnloadScene, std::function<void()> completedEvent);
    // Gets the bundle (and its dependencies) into the bundle cache without keeping it loaded.
    virtual RecordPtr Download(const std::string& assetBundleName, std::function<void()> completedEvent,
                               ErrorDelegate errorEvent = {}, RetryHandlingDelegate retryHandlingEvent = {});
    // 1 in a frame in which a download started or finished; else the running download's progress; 0 idle.
    virtual float DownloadProgress() const;
    virtual float DownloadProgress(const std::string& assetBundleName) const;
    // Whether the manifest's version of the bundle (and, with `isDependencies`, of all it needs) is
    // in the bundle cache, under the URL its download uses.
    virtual bool IsAlreadyDownloaded(const std::string& assetBundleName, bool isDependencies = false) const;
    // Ends every request with an error (Null), unloads every listed bundle (also ones held twice),
    // forgets the manifest. The frame work ends in the next frame.
    virtual void Release();
    // The same, every waiting request hearing `cause` (a critical error passes its own). Back ends
    // override this form.
    virtual void Release(const AssetBundleException& cause);

    // Typed forms of the loads.
    template <typename T>
    void Load(const std::string& assetBundleName, const std::string& assetName, bool isAutoUnload,
              std::function<void(T*)> completedEvent, ErrorDelegate errorEvent,
              RetryHandlingDelegate retry = {}) {
        Load(assetBundleName, assetName, isAutoUnload, AssetType::Of<T>(), Typed(std::move(completedEvent)),
             std::move(errorEvent), std::move(retry));
    }
    template <typename T>
    void Load(const std::string& assetBundleName, bool isAutoUnload, std::function<void(T*)> completedEvent,
              ErrorDelegate errorEvent, RetryHandlingDelegate retry = {}) {
        Load(assetBundleName, isAutoUnload, AssetType::Of<T>(), Typed(std::move(completedEvent)),
             std::move(errorEvent), std::move(retry));
    }

    // Drops one hold of the bundle (all of them when forced); a bundle whose count reaches 0 is
    // unloaded (its loaded objects too with `unloadFlag`) and its dependencies lose one hold each.
    void Unload(const std::string& mainAssetBundle, bool isForceRelease = false, bool unloadFlag = false);
    // Every requested, not yet released record, in request order.
    const RecordList& CachedAssetList() const { return cachedAssetList; }

    // Bytes still to download for the bundles and everything they need (versions not in the cache,
    // by the manifest's sizes); -1 before the manifest is loaded. Unknown names count 0; a sum past
    // the largest int64_t stays there.
    int64_t GetDownloadSize(const std::vector<std::string>& assetBundleNames) const;
    // Removes cached bundle files: every one (`onlyUnlisted` false) or those whose URL and version
    // the manifest no longer names; never the file of a bundle that is loaded or loading. Returns
    // how many went.
    int ClearCache(bool onlyUnlisted = false) const;
    // The loaded manifest, or null.
    const CustomAssetBundleManifest* Manifest() const { return assetBundleManifest.get(); }

    // Every bundle that ended for good, in any loader: loaded, or failed with a final decision.
    static Engine::Event<const BundleResult&>& BundleFinished();

protected:
    AssetLoaderBase() = default;

    // Queues a request until this loader has a manifest; `dropped` hears the reason when the
    // loader is released first.
    void SetManifestLoadedDelegate(ManifestLoadedDelegate request, ErrorDelegate dropped = {});
    RecordPtr Request(const std::string& assetBundleName, BundleCompletedDelegate completedEvent,
                      ErrorDelegate errorEvent, RetryHandlingDelegate retryHandlingEvent = {});
    void LoadFile(const std::string& assetBundleName, const std::string& assetName, bool isAutoUnload,
                  const AssetType& type, AssetCompletedDelegate completedEvent, ErrorDelegate errorEvent,
                  RetryHandlingDelegate retryHandlingEvent);
    void LoadSceneFile(const std::string& assetBundleName, const std::string& sceneName,
                       Engine::LoadSceneMode sceneMode, SceneCompletedDelegate completedEvent,
                       ErrorDelegate errorEvent);
    // The error path of the loads: the request's hold on the bundle goes, then `errorEvent` hears it.
    ErrorDelegate DropHoldThen(const std::string& assetBundleName, ErrorDelegate errorEvent);
    // UrlCombine(PlatformBaseUrl, lower-case name).
    std::string GetAssetBundleUrl(const std::string& assetBundleName) const;
    // The URL a bundle's file is fetched from (and cached under): with the file-name extension.
    std::string GetAssetBundleFileUrl(const std::string& assetBundleName) const;
    // Every bundle the bundle needs, without repeats, in the order of the recursive definition (for
    // each bundle of GetAllDependencies its own such list, then GetAllDependencies itself): each
    // bundle's direct dependencies not yet listed, bundle by bundle in GetAllDependencies' order,
    // then the rest of GetAllDependencies. For a->[b,c], b->[d], c->[e]: d, e, b, c. Linear time.
    std::vector<std::string> GetDependenciesBundleName(const std::string& mainAssetBundleName) const;
    // The most dependency holds one request may take (its new records each hold every bundle they
    // need, so a deep chain costs its depth squared); a request past it fails with Null.
    static constexpr size_t MaxDependencyHolds = size_t(1) << 20;
    // The stall limit of downloads; 0 or less: none.
    static float StallLimitSeconds();

    // Runs `poll` at each frame update of this loader until it returns true. Release ends the
    // watch early: `cleanup` runs then, and `dropped` (when given) hears why.
    void WatchEachFrame(std::function<bool()> poll, ErrorDelegate dropped = {},
                        std::function<void()> cleanup = {});

    // A transfer (a bundle download or a web request) watched each frame: stall tracking on the
    // bytes received in scaled frame time, progress reports while it runs, then `finish` with
    // whether the stall limit ended it; the request is freed right after. Release aborts it.
    template <typename R>
    void WatchTransfer(std::shared_ptr<R> request, std::function<void(float)> progress,
                       std::function<void(R& request, bool stalled)> finish, ErrorDelegate dropped = {}) {
        auto slot = std::make_shared<std::shared_ptr<R>>(std::move(request));
        auto stall = std::make_shared<StallClock>();
        WatchEachFrame(
            [slot, stall, progress = std::move(progress), finish = std::move(finish)] {
                R& r = **slot;
                const bool stalled = stall->Tick(r.BytesReceived());
                if (!r.IsDone() && !stalled) {
                    if (progress) progress(r.DownloadProgress());
                    return false;
                }
                std::shared_ptr<R> done = std::move(*slot);
                slot->reset();
                finish(*done, !done->IsDone());
                return true;
            },
            std::move(dropped), [slot] { slot->reset(); });
    }

    // Error `type` for a request, logged, without a download (an unusable name, no manifest).
    static void Fail(const ErrorDelegate& errorEvent, ErrorType type, const std::string& why,
                     const std::string& bundle);
    // Whether the name may be requested; logs and fails `errorEvent` with Null when not.
    static bool CheckName(const std::string& assetBundleName, const ErrorDelegate& errorEvent);

    // Frees what Release did not reach when the component goes.
    void OnDestroy() override;
    // A back end's release: the instance forgotten first (so that a callback told of the release
    // that asks again gets a new loader), then the core's release, then this object goes.
    template <typename T>
    void ReleaseInstance(const AssetBundleException& cause) {
        LoaderInstance<T>::Forget();
        AssetLoaderBase::Release(cause);
        Engine::Object::Destroy(gameObject());
    }

    std::unique_ptr<CustomAssetBundleManifest> assetBundleManifest;

private:
    struct StallClock {
        int64_t lastBytes = -1;
        double stopTime = 0;
        // Adds the frame's scaled time while no new byte came; true once the limit is reached.
        bool Tick(int64_t bytes);
    };
    struct Deferred {
        Engine::Ref<AssetLoaderBase> owner;
        ManifestLoadedDelegate run;
        ErrorDelegate dropped;
    };
    struct Watch {
        Engine::Rx::DisposablePtr subscription;
        ErrorDelegate dropped;
        std::function<void()> cleanup;
    };
    struct Waiter {
        std::function<void()> completed;
        ErrorDelegate error;
    };

    template <typename T>
    static AssetCompletedDelegate Typed(std::function<void(T*)> completed) {
        if (!completed) return {};
        return
            [completed = std::move(completed)](Engine::Object* asset) { completed(static_cast<T*>(asset)); };
    }

    void SetLoadingAssetFlag(const RecordPtr& record);
    void StartRequest();
    bool Dispatch();
    bool Schedule();
    // `cached`: what IsAlreadyDownloaded said before the download; `fromCache`: where the bytes came from.
    void OnBundleLoaded(const RecordPtr& record, Engine::AssetBundle* bundle, bool cached, bool fromCache);
    void OnBundleFailed(const RecordPtr& record, const AssetBundleException& exception);
    bool TakeDecision(uint64_t serial, const RecordPtr& record) const;
    void EndDecision();
    // Requests every bundle `name` needs, in walk order; false (and `errorEvent` told) when that
    // would pass MaxDependencyHolds.
    bool RequestDependencies(const std::string& name, const ErrorDelegate& errorEvent,
                             const RetryHandlingDelegate& retryHandlingEvent,
                             CachedAssetBundleData::Records& dependencies);
    RecordPtr FindRecord(const std::string& name) const;
    RecordPtr FirstUnloaded() const;
    void Append(const RecordPtr& record);
    void Remove(const RecordPtr& record);
    // Releases one record and takes every released one off the list, tracing what was unloaded.
    void ReleaseRecord(const RecordPtr& record, bool unloadFlag, bool isForceRelease);
    void ReleaseAll(const AssetBundleException& cause, bool tell);
    static std::vector<Deferred>& ManifestLoadedEvent();

    std::optional<AssetBundleException> exception;
    RecordList cachedAssetList;
    RecordPtr loadingAsset;
    RecordPtr previousAsset;

    // Look-ups by lower-case name, and the records without a bundle in list order (stale entries
    // are skipped as they come), so that a frame and a request cost the same with ten records or
    // ten thousand. `seq` is a record's place in request order. Loaded records are remembered, so
    // that one whose bundle was unloaded behind the loader's back (seen by the engine's unload
    // count) goes back into the queue at its place.
    struct Pending {
        uint64_t seq;
        std::weak_ptr<CachedAssetBundleData> record;
    };
    struct Listed {
        RecordList::iterator at;
        uint64_t seq;
    };
    std::unordered_map<std::string, Listed> byName;
    mutable std::deque<Pending> unloaded;
    mutable std::map<uint64_t, std::weak_ptr<CachedAssetBundleData>> unloadedAgain;
    mutable std::vector<Pending> loadedRecords;
    mutable uint64_t unloadsSeen = 0;
    uint64_t nextSeq = 0;
    void NoteLoaded(const RecordPtr& record);

    bool initializing = false;
    std::vector<Waiter> initializeWaiters;
    bool hooksRunning = false;
    Engine::Rx::DisposablePtr dispatcherHook, schedulerHook;
    // Changes at every Release and every download start: callbacks of an older one are stale.
    uint64_t serial = 0;
    uint64_t releases = 0;
    uint64_t nextWatch = 0;
    std::map<uint64_t, Watch> watches;
};

// The single instance of a back end: one component on an object of its own, named after the
// component's full type name and kept across scene changes.
template <typename T>
class LoaderInstance {
public:
    // The live instance, or null.
    static T* Get() { return instance.get(); }
    static T* Create() {
        if (T* live = instance.get(); live && !live->IsDestroyRequested()) return live;
        Engine::GameObject* go = Engine::GameObject::Create(T::StaticType().fullName);
        T* loader = go->AddComponent<T>();
        Engine::DontDestroyOnLoad(go);
        instance = Engine::Ref<T>(loader);
        return loader;
    }
    static void Forget() { instance.reset(); }

private:
    static inline Engine::Ref<T> instance;
};

}  // namespace Zelk::AssetBundle
