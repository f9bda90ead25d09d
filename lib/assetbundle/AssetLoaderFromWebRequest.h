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
class AssetLoaderFromWebRequest final : public BundleBackEnd<AssetLoaderFromWebRequest> {
    ENGINE_TYPE(AssetLoaderFromWebRequest, OptimizedAssetLoaderBase,
                "Zelk.AssetBundle.AssetLoaderFromWebRequest")

public:
    AssetLoaderFromWebRequest() = default;

    void LoadManifest(const std::string& url, BundleCompletedDelegate completedEvent,
                      ErrorDelegate errorEvent) override;
    void LoadCustomManifest(const std::string& url, ManifestCompletedDelegate completedEvent,
                            ErrorDelegate errorEvent) override;
    void LoadBundle(const RecordPtr& cachedAssetData, BundleCompletedDelegate completedEvent,
                    ErrorDelegate errorEvent) override;
};

}  // namespace Zelk::AssetBundle
