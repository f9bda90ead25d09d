#pragma once
#include "lib/assetbundle/OptimizedAssetLoaderBase.h"

namespace Zelk::AssetBundle {

// Bundles read from the application's streaming-assets folder (file:// URLs), without the cache
// (LoadType StreamingAssets). Files are checked against the manifest's size and hash all the same
// (a mismatch is Null). A read that gets no new byte for TimeOutSeconds ends with Timeout; any
// other failure is Null. The single-asset and scene loads keep the bundle name as given (look-ups
// ignore case), the multi-asset load lower-cases it.
class AssetLoaderFromStreamingAssets final : public BundleBackEnd<AssetLoaderFromStreamingAssets> {
    ENGINE_TYPE(AssetLoaderFromStreamingAssets, OptimizedAssetLoaderBase,
                "Zelk.AssetBundle.AssetLoaderFromStreamingAssets")

public:
    AssetLoaderFromStreamingAssets() : BundleBackEnd(false) {}

    void LoadManifest(const std::string& url, BundleCompletedDelegate completedEvent,
                      ErrorDelegate errorEvent) override;
    void LoadCustomManifest(const std::string& url, ManifestCompletedDelegate completedEvent,
                            ErrorDelegate errorEvent) override;
    void LoadBundle(const RecordPtr& cachedAssetData, BundleCompletedDelegate completedEvent,
                    ErrorDelegate errorEvent) override;
};

}  // namespace Zelk::AssetBundle
