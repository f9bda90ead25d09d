#pragma once
#include "lib/assetbundle/OptimizedAssetLoaderBase.h"

namespace Zelk::AssetBundle {

// Bundles read from the application's streaming-assets folder (file:// URLs), without the cache
// (LoadType StreamingAssets). Files are checked against the manifest's size and hash all the same
// (a mismatch is Null). A read that gets no new byte for TimeOutSeconds ends with Timeout; any
// other failure is Null. The single-asset and scene loads keep the bundle name as given (look-ups
// ignore case), the multi-asset load lower-cases it.
class AssetLoaderFromStreamingAssets final : public OptimizedAssetLoaderBase {
    ENGINE_TYPE(AssetLoaderFromStreamingAssets, OptimizedAssetLoaderBase, "Zelk.AssetBundle.AssetLoaderFromStreamingAssets")

public:
    AssetLoaderFromStreamingAssets() : OptimizedAssetLoaderBase(false) {}
    static AssetLoaderFromStreamingAssets* CreateInstance() { return LoaderInstance<AssetLoaderFromStreamingAssets>::Create(); }
    static AssetLoaderFromStreamingAssets* Instance() { return LoaderInstance<AssetLoaderFromStreamingAssets>::Get(); }

    using OptimizedAssetLoaderBase::Load;
    using OptimizedAssetLoaderBase::Release;
    void Load(const std::string& assetBundleName, const std::vector<std::string>& assetNames, bool isAutoUnload,
              const AssetType& type, AssetsCompletedDelegate completedEvent, ErrorDelegate errorEvent,
              RetryHandlingDelegate retry) override {
        LoadAll(assetBundleName, assetNames, isAutoUnload, type, std::move(completedEvent), std::move(errorEvent),
                std::move(retry));
    }
    void LoadManifest(const std::string& url, BundleCompletedDelegate completedEvent, ErrorDelegate errorEvent) override;
    void LoadCustomManifest(const std::string& url, ManifestCompletedDelegate completedEvent, ErrorDelegate errorEvent) override;
    void LoadBundle(const RecordPtr& cachedAssetData, BundleCompletedDelegate completedEvent, ErrorDelegate errorEvent) override;
    // The core's release, then this object goes (the facade forgets it first).
    void Release(const AssetBundleException& cause) override;
};

}  // namespace Zelk::AssetBundle
