#pragma once
#include <cstdint>

#include "lib/assetbundle/AssetLoaderBase.h"

namespace Zelk::AssetBundle {

// No bundles (LoadType ResourcesLoad): assets come from the engine's built-in resources folder,
// the bundle name standing for a folder ("chara/face" + "Face" is the resource "chara/face/Face";
// without an asset name the resource at the bundle's path). Nothing is deferred and there is no
// manifest: Initialize completes at once, a download is done at once. A missing path tries the
// facade's Variants in turn (the suffix moves from the first segment to the last, then the plain
// path once more with the next variant) before it fails with Null.
class AssetLoaderFromResources final : public AssetLoaderBase {
    ENGINE_TYPE(AssetLoaderFromResources, AssetLoaderBase, "Zelk.AssetBundle.AssetLoaderFromResources")

public:
    AssetLoaderFromResources() = default;
    static AssetLoaderFromResources* CreateInstance() {
        return LoaderInstance<AssetLoaderFromResources>::Create();
    }
    static AssetLoaderFromResources* Instance() { return LoaderInstance<AssetLoaderFromResources>::Get(); }
    // Resource loads in flight.
    static int32_t LoadingCount() { return loadingCount; }

    using AssetLoaderBase::Load;
    using AssetLoaderBase::Release;
    bool IsLoading() const override { return loadingCount > 0; }
    void Load(const std::string& assetBundleName, const std::string& assetName, bool isAutoUnload,
              const AssetType& type, AssetCompletedDelegate completedEvent, ErrorDelegate errorEvent,
              RetryHandlingDelegate retry) override;
    void Load(const std::string& assetBundleName, bool isAutoUnload, const AssetType& type,
              AssetCompletedDelegate completedEvent, ErrorDelegate errorEvent,
              RetryHandlingDelegate retry) override;
    // The build's scene `sceneName` (the bundle name is not used).
    void LoadScene(const std::string& assetBundleName, const std::string& sceneName,
                   Engine::LoadSceneMode sceneMode, SceneCompletedDelegate completedEvent,
                   ErrorDelegate errorEvent) override;
    // There are no manifests and no bundle files here: these fail with Null.
    void LoadManifest(const std::string& url, BundleCompletedDelegate completedEvent,
                      ErrorDelegate errorEvent) override;
    void LoadCustomManifest(const std::string& url, ManifestCompletedDelegate completedEvent,
                            ErrorDelegate errorEvent) override;
    void LoadBundle(const RecordPtr& cachedAssetData, BundleCompletedDelegate completedEvent,
                    ErrorDelegate errorEvent) override;
    void Initialize(std::function<void()> completedEvent, ErrorDelegate errorEvent) override;
    void UnloadScene(const std::string& assetBundleName, const std::string& sceneName, bool isUnloadScene,
                     std::function<void()> completedEvent) override;
    RecordPtr Download(const std::string& assetBundleName, std::function<void()> completedEvent,
                       ErrorDelegate errorEvent, RetryHandlingDelegate retry) override;
    float DownloadProgress(const std::string&) const override { return 1; }
    bool IsAlreadyDownloaded(const std::string&, bool) const override { return false; }
    // Loads in flight end with an error; this object goes.
    void Release(const AssetBundleException& cause) override;

    // The next path of the variant walk after `resourcePath` failed with variant `variantIndex`;
    // `nextIndex` is the index the next attempt uses.
    static std::string NextVariantPath(const std::string& resourcePath, const std::string& variant,
                                       int variantIndex, int& nextIndex);

private:
    void LoadResources(const std::string& resourcePath, const AssetType& type,
                       AssetCompletedDelegate completedEvent, ErrorDelegate errorEvent, int variantIndex);
    static inline int32_t loadingCount = 0;
};

}  // namespace Zelk::AssetBundle
