#include "lib/assetbundle/AssetLoaderFromWebRequest.h"

namespace Zelk::AssetBundle {

void AssetLoaderFromWebRequest::LoadManifest(const std::string& url, BundleCompletedDelegate completed,
                                             ErrorDelegate error) {
    FetchManifestBundle(
        StampedUrl(url),
        [](Engine::BundleDownload& d, bool stalled) {
            if (stalled || d.IsPastDeadline()) return ErrorType::Timeout;
            if (d.IsNetworkError()) return ErrorType::NotFound;
            return d.GetAssetBundle() ? ErrorType::None : ErrorType::Null;
        },
        std::move(completed), std::move(error));
}

void AssetLoaderFromWebRequest::LoadCustomManifest(const std::string& url,
                                                   ManifestCompletedDelegate completed, ErrorDelegate error) {
    FetchCustomManifest(url, ErrorType::NotFound, std::move(completed), std::move(error));
}

void AssetLoaderFromWebRequest::LoadBundle(const RecordPtr& record, BundleCompletedDelegate completed,
                                           ErrorDelegate error) {
    FetchBundle(
        record, true,
        [](Engine::BundleDownload& d, bool stalled) {
            // No new byte for the stall time, or the overall limit: both are time-outs.
            if (stalled || d.IsPastDeadline()) return ErrorType::Timeout;
            if (d.IsNetworkError()) return NetworkFailure();
            // An HTTP error status, bytes that are not the manifest's file, no bundle in them.
            return d.GetAssetBundle() ? ErrorType::None : ErrorType::Null;
        },
        std::move(completed), std::move(error));
}

}  // namespace Zelk::AssetBundle
