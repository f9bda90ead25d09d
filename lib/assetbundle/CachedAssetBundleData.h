#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "lib/assetbundle/AssetBundleException.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"

namespace Zelk::AssetBundle {

// The loader's record of one requested bundle, from its first request until its release: the
// loaded bundle, everyone waiting for it, its reference count, the records of its dependencies
// (all of them, each after its own) and its download progress. Records are shared (made with
// std::make_shared): each depending record holds one count of each dependency. The record owns the
// loaded bundle and unloads it on release.
//
// Listeners are called outside any state change that is still half done: a listener that throws
// is logged and the others still run. Main thread only.
class CachedAssetBundleData : public std::enable_shared_from_this<CachedAssetBundleData> {
public:
    using CompletedDelegate = std::function<void(Engine::AssetBundle* bundle)>;
    using ErrorDelegate = std::function<void(const AssetBundleException& exception)>;
    using Records = std::vector<std::shared_ptr<CachedAssetBundleData>>;

    // Count 1, not loaded, not failed.
    CachedAssetBundleData(std::string assetBundleName, Records dependenciesAssets,
                          CompletedDelegate completedEvent, ErrorDelegate errorEvent,
                          RetryHandlingDelegate retryHandlingEvent);
    CachedAssetBundleData(std::string assetBundleName, CompletedDelegate completedEvent,
                          ErrorDelegate errorEvent, RetryHandlingDelegate retryHandlingEvent);

    // One more holder: called at once with the bundle when it is loaded, else added to the listeners.
    void Register(CompletedDelegate completedEvent, ErrorDelegate errorEvent);
    // Keeps the bundle and calls the completion listeners once; the error listeners are dropped.
    void LoadCompleted(Engine::AssetBundle* bundle);
    // Marks the record failed and, while completion listeners wait, calls the error listeners once.
    void Error(const AssetBundleException& exception);
    // Drops one count (or, forced, all of them). When the count reaches 0: each dependency loses
    // the count this record held, the listeners are dropped, the bundle is unloaded (its loaded
    // objects too with `unloadFlag`). Returns the records released by this call, dependencies
    // first, this one last; empty when the count was already 0 or is still above 0.
    Records Release(bool unloadFlag, bool isForceRelease = false);

    // Lower-case name plus the configured FilenameExtension (the name alone without configuration).
    std::string GetFilename(const CustomAssetBundleManifest& manifest) const;
    std::string GetFilename(const Engine::AssetBundleManifest& manifest) const;

    // 1 once loaded; 0 before loading started; else the mean of the dependencies' TotalProgress and
    // this record's Progress, clamped to 0..1.
    float TotalProgress() const;

    Engine::AssetBundle* assetBundle() const { return bundle.get(); }
    const Records& dependenciesAssets() const { return dependencies; }
    const std::string& AssetBundleName() const { return name; }
    int32_t ReferenceCount() const { return referenceCount; }
    const RetryHandlingDelegate& RetryHandlingEvent() const { return retryHandling; }
    bool IsStartLoading = false;
    float Progress = 0;
    // Set by the back end with the bundle: its bytes came from the engine's bundle cache (not the
    // network), which the loaded-bundle trace and results report.
    bool FromCache = false;

    bool IsLoadCompleted() const { return bundle.get() != nullptr; }
    bool IsError() const { return isError; }
    bool IsReleased() const { return referenceCount <= 0; }

private:
    Engine::Ref<Engine::AssetBundle> bundle;
    std::vector<CompletedDelegate> completedEvents;
    std::vector<ErrorDelegate> errorEvents;
    bool isError = false;
    Records dependencies;
    std::string name;
    int32_t referenceCount = 1;
    RetryHandlingDelegate retryHandling;
};

}  // namespace Zelk::AssetBundle
