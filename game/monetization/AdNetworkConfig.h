#pragma once
#include <string>

#include "engine/core/ScriptableObject.h"

namespace Plume {

// The ad SDK's application keys, file resources/Plume.Ad.Config.json:
// {"type": "Plume.AdNetworkConfig", "fields": {"testAppKey": "...", "appKey": "..."}}.
// Debug builds use testAppKey, others appKey. Main thread only; never keep the pointer.
class AdNetworkConfig : public Engine::ScriptableObject {
    ENGINE_TYPE(AdNetworkConfig, Engine::ScriptableObject, "Plume.AdNetworkConfig")

public:
    static constexpr const char* ConfigName = "Plume.Ad.Config";

    // Loaded by ConfigName; null (logged) when missing or of another type.
    static AdNetworkConfig* Load();

    const std::string& TestAppKey() const { return testAppKey; }
    const std::string& AppKey() const { return appKey; }
    // The key for the given debug switch.
    const std::string& KeyFor(bool isDebugMode) const { return isDebugMode ? testAppKey : appKey; }

    void Serialize(Engine::Archive& ar) override;

private:
    std::string testAppKey;
    std::string appKey;
};

}  // namespace Plume
