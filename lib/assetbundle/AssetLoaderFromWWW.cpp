/*
 * Gives the base's shared fetch helpers this loader's own verdicts on an ended transfer. Both
 * judges leave the stall flag unused, so neither of them ever answers Timeout.
 */
#include "lib/assetbundle/AssetLoaderFromWWW.h"

namespace Zelk::AssetBundle {

void AssetLoaderFromWWW::LoadManifest(const std::string& url, BundleCompletedDelegate completed,
                                      ErrorDelegate error) {
    // The judge looks at the bundle alone, so an HTTP error here is Null as well.
    FetchManifestBundle(
        StampedUrl(url),
        [](Engine::BundleDownload& d, bool) {
            return d.GetAssetBundle() ? ErrorType::None : ErrorType::Null;
        },
        std::move(completed), std::move(error));
}

void AssetLoaderFromWWW::LoadCustomManifest(const std::string& url, ManifestCompletedDelegate completed,
                                            ErrorDelegate error) {
    FetchCustomManifest(url, ErrorType::NotFound, std::move(completed), std::move(error));
}

void AssetLoaderFromWWW::LoadBundle(const RecordPtr& record, BundleCompletedDelegate completed,
                                    ErrorDelegate error) {
    FetchBundle(
        record, true,
        [](Engine::BundleDownload& d, bool) {
            // Judged as it stands, also after a stall: wrong bytes first, then the transfer's error.
            if (d.IsContentError()) return ErrorType::Null;
            // A 404 ends here and so becomes NotFound while the device is online, where
            // AssetLoaderFromWebRequest lets it fall through to Null.
            if (d.IsNetworkError() || d.IsHttpError()) return NetworkFailure();
            return d.GetAssetBundle() ? ErrorType::None : ErrorType::Null;
        },
        std::move(completed), std::move(error));
}

}  // namespace Zelk::AssetBundle
