#include "lib/assetbundle/AssetBundleConfig.h"

#include "engine/base/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Serialize.h"

namespace Zelk::AssetBundle {

ENGINE_REGISTER_TYPE(AssetBundleConfig)

namespace {
struct State {
    Engine::Ref<AssetBundleConfig> instance;
    std::string assetVersion;
    bool reported = false;
};
State& S() {
    static State s;
    return s;
}
// Run-time values belong to one run of the engine.
const bool resetterRegistered = [] {
    Engine::Runtime::RegisterResetter([] { S() = State{}; });
    return true;
}();
}  // namespace

bool IsKnown(LoadType type) {
    return type == LoadType::Network || type == LoadType::StreamingAssets || type == LoadType::ResourcesLoad;
}

AssetBundleConfig* AssetBundleConfig::Instance() {
    State& s = S();
    if (AssetBundleConfig* c = s.instance.get()) return c;
    AssetBundleConfig* config = nullptr;
    if (Engine::Resources::Exists(ConfigName))
        config = dynamic_cast<AssetBundleConfig*>(Engine::Resources::Load(ConfigName));
    if (!config) {
        if (!s.reported)
            Engine::Log::Errorf("AssetBundleConfig: resource '{}' is missing or is not a {}", ConfigName,
                                StaticType().fullName);
        s.reported = true;
        return nullptr;
    }
    s.instance = Engine::Ref<AssetBundleConfig>(config);
    return config;
}

LoadType AssetBundleConfig::LoadType() {
    auto* c = Instance();
    return c ? c->loadType : Zelk::AssetBundle::LoadType::Network;
}
std::string AssetBundleConfig::AssetBundleFolderName() {
    auto* c = Instance();
    return c ? c->assetBundleFolderName : std::string();
}
std::string AssetBundleConfig::DefaultServerAddress() {
    auto* c = Instance();
    return c ? c->defaultServerAddress : std::string();
}
float AssetBundleConfig::TimeOutSeconds() {
    auto* c = Instance();
    return c ? c->timeOutSeconds : 0.0f;
}
std::string AssetBundleConfig::FilenameExtension() {
    auto* c = Instance();
    return c ? c->filenameExtension : std::string();
}
std::string AssetBundleConfig::CustomManifestExtension() {
    auto* c = Instance();
    return c ? c->customManifestExtension : std::string();
}
std::string AssetBundleConfig::AssetVersion() {
    if (!S().assetVersion.empty()) return S().assetVersion;
    auto* c = Instance();
    return c ? c->defaultAssetVersion : std::string();
}
void AssetBundleConfig::SetAssetVersion(std::string version) {
    S().assetVersion = std::move(version);
}

void AssetBundleConfig::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    // The names are the keys in the asset's "fields" object, so renaming one cuts the member off
    // from existing assets. The load type is not range-checked here: a 9 in the asset reaches the
    // member as it is.
    ar.Field("loadType", loadType);
    ar.Field("assetBundleFolderName", assetBundleFolderName);
    ar.Field("defaultServerAddress", defaultServerAddress);
    ar.Field("timeOutSeconds", timeOutSeconds);
    ar.Field("defaultAssetVersion", defaultAssetVersion);
    ar.Field("filenameExtension", filenameExtension);
    ar.Field("customManifestExtension", customManifestExtension);
}

}  // namespace Zelk::AssetBundle
