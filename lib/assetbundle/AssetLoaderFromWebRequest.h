#pragma once
#include "lib/assetbundle/OptimizedAssetLoaderBase.h"

namespace Zelk::AssetBundle {

// Bundles from the bundle server through the engine's bundle download and its cache (LoadType
// Network). A bundle is fetched with the manifest's hash as its cache version, and its size and
// XXH3-128 are checked against the manifest before it is stored or used (a mismatch is Null). A
// transfer that gets no new byte for TimeOutSeconds of scaled frame time ends with Timeout; a
// network failure is NotConnected while the device reports no internet, else NotFound; an HTTP
// error status (404) is Null. The manifest request fails with NotFound (network or HTTP error),
// Timeout (stall) or Null (unreadable).
class AssetLoaderFromWebRequest final : public OptimizedAssetLoaderBase {
    ENGINE_TYPE(AssetLoaderFromWebRequest, OptimizedAssetLoaderBase, "Zelk.AssetBundle.AssetLoaderFromWebRequest")

public:
    AssetLoaderFromWebRequest() = default;
    static AssetLoaderFromWebRequest* CreateInstance() { return LoaderInstance<AssetLoaderFromWebRequest>::Create(); }
    static AssetLoaderFromWebRequest* Instance() { return LoaderInstance<AssetLoaderFromWebRequest>::Get(); }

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
