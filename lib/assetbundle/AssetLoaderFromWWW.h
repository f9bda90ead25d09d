#pragma once
#include "lib/assetbundle/OptimizedAssetLoaderBase.h"

namespace Zelk::AssetBundle {

// Bundles from the bundle server through the cache-or-download path of the older web loader: never
// chosen by the facade, made with its own CreateInstance. Bundles are cached under the manifest's
// hash and checked against the manifest's size and hash (a mismatch is Null). It has no time-out
// of its own: when no new byte came for TimeOutSeconds, the transfer is judged as it stands (no
// bundle: Null) and freed. A failed transfer or an HTTP error is NotConnected while the device
// reports no internet, else NotFound. The manifest request is that of AssetLoaderFromWebRequest.
class AssetLoaderFromWWW final : public BundleBackEnd<AssetLoaderFromWWW> {
    ENGINE_TYPE(AssetLoaderFromWWW, OptimizedAssetLoaderBase, "Zelk.AssetBundle.AssetLoaderFromWWW")

public:
    AssetLoaderFromWWW() = default;

    void LoadManifest(const std::string& url, BundleCompletedDelegate completedEvent,
                      ErrorDelegate errorEvent) override;
    void LoadCustomManifest(const std::string& url, ManifestCompletedDelegate completedEvent,
                            ErrorDelegate errorEvent) override;
    void LoadBundle(const RecordPtr& cachedAssetData, BundleCompletedDelegate completedEvent,
                    ErrorDelegate errorEvent) override;
};

}  // namespace Zelk::AssetBundle
