#pragma once
#include "lib/assetbundle/OptimizedAssetLoaderBase.h"

namespace Zelk::AssetBundle {

// Bundles from the bundle server through the cache-or-download path of the older web loader: never
// chosen by the facade, made with its own CreateInstance. Bundles are cached under the manifest's
// hash and checked against the manifest's size and hash (a mismatch is Null). It has no time-out
// of its own: when no new byte came for TimeOutSeconds, the transfer is judged as it stands (no
// bundle: Null) and freed. A failed transfer or an HTTP error is NotConnected while the device
// reports no internet, else NotFound. The manifest request is that of AssetLoaderFromWebRequest.
class AssetLoaderFromWWW final : public OptimizedAssetLoaderBase {
    ENGINE_TYPE(AssetLoaderFromWWW, OptimizedAssetLoaderBase, "Zelk.AssetBundle.AssetLoaderFromWWW")

public:
    AssetLoaderFromWWW() = default;
    static AssetLoaderFromWWW* CreateInstance() { return LoaderInstance<AssetLoaderFromWWW>::Create(); }
    static AssetLoaderFromWWW* Instance() { return LoaderInstance<AssetLoaderFromWWW>::Get(); }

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
