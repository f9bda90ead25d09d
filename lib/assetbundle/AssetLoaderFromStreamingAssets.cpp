/*
 * Hands the three fetches to the base's shared helpers and adds only how an ended read is judged.
 * Engine manifest and bundles share one judge.
 */
#include "lib/assetbundle/AssetLoaderFromStreamingAssets.h"

namespace Zelk::AssetBundle {

namespace {
ErrorType Judge(Engine::BundleDownload& d, bool stalled) {
    // Time-outs come first, so a stalled read is Timeout whatever it holds; a missing file falls
    // through to Null.
    if (stalled || d.IsPastDeadline()) return ErrorType::Timeout;
    return d.GetAssetBundle() ? ErrorType::None : ErrorType::Null;
}
}  // namespace

void AssetLoaderFromStreamingAssets::LoadManifest(const std::string& url, BundleCompletedDelegate completed,
                                                  ErrorDelegate error) {
    FetchManifestBundle(url, Judge, std::move(completed), std::move(error));
}

void AssetLoaderFromStreamingAssets::LoadCustomManifest(const std::string& url,
                                                        ManifestCompletedDelegate completed,
                                                        ErrorDelegate error) {
    // Null where the web loaders pass NotFound.
    FetchCustomManifest(url, ErrorType::Null, std::move(completed), std::move(error));
}

void AssetLoaderFromStreamingAssets::LoadBundle(const RecordPtr& record, BundleCompletedDelegate completed,
                                                ErrorDelegate error) {
    // The false keeps these reads out of the cache.
    FetchBundle(record, false, Judge, std::move(completed), std::move(error));
}

}  // namespace Zelk::AssetBundle
