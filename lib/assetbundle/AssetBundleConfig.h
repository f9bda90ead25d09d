#pragma once
#include <cstdint>
#include <string>

#include "engine/core/ScriptableObject.h"

namespace Zelk::AssetBundle {

// Where bundles come from; chooses the loader and the base URL's form.
enum class LoadType : int32_t {
    Network = 0,          // downloaded from the bundle server, through the bundle cache
    StreamingAssets = 1,  // read from the application's streaming-assets folder
    ResourcesLoad = 2,    // no bundles: assets from the built-in resources folder
};
// Whether the value is one of the three above (a data asset may hold any integer).
bool IsKnown(LoadType type);

// The library's configuration asset, resource "Zelk.AssetBundle.Config":
// {"type": "Zelk.AssetBundle.AssetBundleConfig", "fields": {"loadType": 0, "assetBundleFolderName": ...}}.
// The static accessors read the asset; without one they give empty values (and Instance() is null:
// callers fail their operations with Null). Main thread only.
class AssetBundleConfig : public Engine::ScriptableObject {
    ENGINE_TYPE(AssetBundleConfig, Engine::ScriptableObject, "Zelk.AssetBundle.AssetBundleConfig")

public:
    static constexpr const char* ConfigName = "Zelk.AssetBundle.Config";

    // The asset, loaded by ConfigName whenever no asset is cached; null when it does not exist or
    // is not of this type (logged once per run, not on every call).
    static AssetBundleConfig* Instance();

    static Zelk::AssetBundle::LoadType LoadType();
    static std::string AssetBundleFolderName();
    static std::string DefaultServerAddress();
    static float TimeOutSeconds();
    static std::string FilenameExtension();
    static std::string CustomManifestExtension();
    // The run-time version when set and not empty, else the asset's defaultAssetVersion.
    static std::string AssetVersion();
    static void SetAssetVersion(std::string version);

    void Serialize(Engine::Archive& ar) override;

    // Field order as in the asset.
    Zelk::AssetBundle::LoadType loadType = Zelk::AssetBundle::LoadType::Network;
    std::string assetBundleFolderName;
    std::string defaultServerAddress;
    float timeOutSeconds = 0;
    std::string defaultAssetVersion;
    std::string filenameExtension;
    std::string customManifestExtension;
};

}  // namespace Zelk::AssetBundle
