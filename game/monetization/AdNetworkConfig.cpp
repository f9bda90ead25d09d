/*
 * Loads the ad key configuration by its fixed resource name and reads its two keys, logging why
 * when it can't.
 */
#include "game/monetization/AdNetworkConfig.h"

#include "engine/base/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Serialize.h"

namespace Plume {

ENGINE_REGISTER_TYPE(AdNetworkConfig)

AdNetworkConfig* AdNetworkConfig::Load() {
    // Checked first so that a missing file gets its own message; below, a null load means
    // unreadable and a failed cast means another type.
    if (!Engine::Resources::Exists(ConfigName)) {
        Engine::Log::Errorf("AdNetworkConfig: resource '{}' is missing", ConfigName);
        return nullptr;
    }
    Engine::Object* loaded = Engine::Resources::Load(ConfigName);
    auto* config = dynamic_cast<AdNetworkConfig*>(loaded);
    if (!config)
        Engine::Log::Errorf("AdNetworkConfig: resource '{}' {}", ConfigName,
                            loaded ? "is not a Plume.AdNetworkConfig" : "could not be read");
    return config;
}

void AdNetworkConfig::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    ar.Field("testAppKey", testAppKey);
    ar.Field("appKey", appKey);
}

}  // namespace Plume
