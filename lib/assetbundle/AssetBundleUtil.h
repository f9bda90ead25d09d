#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Application.h"

namespace Zelk::AssetBundle {

// The base URL under which the manifest and every bundle lie, and the platform folder names.
// Values are cached for the run (the engine's next Initialize starts afresh). Main thread only.
class AssetBundleUtil {
public:
    // Computed on first use from the configuration, then cached; none (retried on the next use)
    // while there is no configuration asset or its load type is unknown. Forms:
    //   Network:         {server}/{folder}/{version}/{platform} (one "/" after the server address)
    //   StreamingAssets: file://{streaming-assets path}/{folder}/{version}/{platform}
    //   ResourcesLoad:   file://{data path's parent}/{folder}/{version}/{platform}
    static std::optional<std::string> PlatformBaseUrl();
    // The running platform's folder, computed once.
    static std::string PlatformFolderForAssetBundles();
    // "Android", "iOS", "Linux" (desktop players and the editor).
    static std::optional<std::string> GetPlatformFolderForAssetBundles(Engine::RuntimePlatform platform);
    // Every folder a bundle tree may have: the mobile and desktop players of the original table
    // plus the Linux desktop.
    static const std::vector<std::string>& AllPlatformFolders();

    // The run-time server address; set to the configuration's DefaultServerAddress at the first
    // base-URL computation when still unset.
    static std::string ResourceServerAddress();
    static void SetResourceServerAddress(std::string address);
};

}  // namespace Zelk::AssetBundle
