#include "lib/assetbundle/AssetBundleUtil.h"

#include <filesystem>

#include "engine/core/Runtime.h"
#include "lib/assetbundle/AssetBundleConfig.h"
#include "lib/assetbundle/StringExtensions.h"

namespace Zelk::AssetBundle {

namespace {
// The optionals tell "not computed yet" from an empty result: a platform without a folder is
// cached as "" and not looked up again.
struct State {
    std::optional<std::string> platformBaseUrl;
    std::optional<std::string> platformFolderForAssetBundles;
    std::optional<std::string> resourceServerAddress;
};
State& S() {
    static State s;
    return s;
}
const bool resetterRegistered = [] {
    Engine::Runtime::RegisterResetter([] { S() = State{}; });
    return true;
}();

std::string FileUrl(const std::string& path) {
    return path.find("://") == std::string::npos ? "file://" + path : path;
}
}  // namespace

std::optional<std::string> AssetBundleUtil::PlatformBaseUrl() {
    State& s = S();
    if (s.platformBaseUrl) return s.platformBaseUrl;
    if (!AssetBundleConfig::Instance()) return std::nullopt;
    const std::string folder = AssetBundleConfig::AssetBundleFolderName();
    const std::string version = AssetBundleConfig::AssetVersion();
    const std::string platform = PlatformFolderForAssetBundles();
    std::optional<std::string> url;
    switch (AssetBundleConfig::LoadType()) {
        case LoadType::ResourcesLoad: {
            // The bundle folder stands beside the assets folder: the folder name takes the place of
            // the data path's last segment. Not a text replacement of "Assets": our data path ends
            // in "assets", and an "Assets" higher up the path (a user's folder) must stay as it is.
            const std::filesystem::path data(Engine::Application::dataPath());
            url = FileUrl((data.parent_path() / folder).string()) + "/" + version + "/" + platform;
            break;
        }
        case LoadType::StreamingAssets:
            // Our web transport reads local files through file:// URLs only.
            url = FileUrl(Engine::Application::streamingAssetsPath()) + "/" + folder + "/" + version + "/" +
                  platform;
            break;
        case LoadType::Network: {
            if (!s.resourceServerAddress) s.resourceServerAddress = AssetBundleConfig::DefaultServerAddress();
            const std::string& server = *s.resourceServerAddress;
            // A server address without its trailing "/" must not glue the host to the folder.
            const std::string joined = server.empty() ? folder : StringExtensions::UrlCombine(server, folder);
            url = joined + "/" + version + "/" + platform;
            break;
        }
        default:
            return std::nullopt;
    }
    s.platformBaseUrl = url;
    return url;
}

std::string AssetBundleUtil::PlatformFolderForAssetBundles() {
    State& s = S();
    if (!s.platformFolderForAssetBundles)
        s.platformFolderForAssetBundles =
            GetPlatformFolderForAssetBundles(Engine::Application::platform()).value_or("");
    return *s.platformFolderForAssetBundles;
}

std::optional<std::string> AssetBundleUtil::GetPlatformFolderForAssetBundles(
    Engine::RuntimePlatform platform) {
    switch (platform) {
        case Engine::RuntimePlatform::Android:
            return "Android";
        case Engine::RuntimePlatform::IPhonePlayer:
            return "iOS";
        case Engine::RuntimePlatform::WebGLPlayer:
            return "WebGL";
        case Engine::RuntimePlatform::LinuxEditor:
        case Engine::RuntimePlatform::LinuxPlayer:
            return "Linux";
    }
    return std::nullopt;
}

// Wider than what the platform lookup can return: "OSX", "Windows" and "WebGL" appear only in this
// list.
const std::vector<std::string>& AssetBundleUtil::AllPlatformFolders() {
    static const std::vector<std::string> folders{"OSX", "Windows", "iOS", "Android", "WebGL", "Linux"};
    return folders;
}

std::string AssetBundleUtil::ResourceServerAddress() {
    return S().resourceServerAddress.value_or("");
}
void AssetBundleUtil::SetResourceServerAddress(std::string address) {
    S().resourceServerAddress = std::move(address);
}

}  // namespace Zelk::AssetBundle
