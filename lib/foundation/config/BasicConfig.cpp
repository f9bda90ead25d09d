#include "lib/foundation/config/BasicConfig.h"

#include "engine/base/Log.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

namespace Zelk {

ENGINE_REGISTER_TYPE(BasicConfig)

namespace {
struct State {
    Engine::Ref<BasicConfig> cached;
    // Many readers ask every frame (the debug log): one failure is reported, not one per call.
    bool failed = false;
    std::optional<bool> debugOverride;
};
State& S() {
    static State s;
    return s;
}

const bool resetterRegistered = [] {
    Engine::Runtime::RegisterResetter([] { BasicConfig::ClearCache(); });
    return true;
}();
}  // namespace

BasicConfig* BasicConfig::Instance() {
    State& s = S();
    // An empty reference falls through to a new load, which is how an unloaded asset gets read
    // again.
    if (BasicConfig* c = s.cached.get()) return c;
    if (s.failed) return nullptr;
    if (!Engine::Resources::Exists(ConfigName)) {
        Engine::Log::Errorf("BasicConfig: resource '{}' is missing", ConfigName);
        s.failed = true;
        return nullptr;
    }
    Engine::Object* loaded = Engine::Resources::Load(ConfigName);
    // Casting null gives null, so an unreadable asset and one of another type share the branch
    // below, and loaded tells them apart in the message.
    auto* config = dynamic_cast<BasicConfig*>(loaded);
    if (!config) {
        Engine::Log::Errorf("BasicConfig: resource '{}' {}", ConfigName,
                            loaded ? "is not a Zelk.BasicConfig" : "could not be read");
        s.failed = true;
        return nullptr;
    }
    s.cached = Engine::Ref<BasicConfig>(config);
    return config;
}

void BasicConfig::ClearCache() {
    S().cached.reset();
    S().failed = false;
}

void BasicConfig::SetDebugModeOverride(std::optional<bool> value) {
    S().debugOverride = value;
}
std::optional<bool> BasicConfig::DebugModeOverride() {
    return S().debugOverride;
}

bool BasicConfig::DebugModeEnabled() {
    // Checked before Instance, so an override needs no asset and causes neither a load nor an
    // error.
    if (S().debugOverride) return *S().debugOverride;
    BasicConfig* c = Instance();
    return c && c->isDebugMode;
}

bool BasicConfig::IsDebugMode() const {
    return S().debugOverride.value_or(isDebugMode);
}

void BasicConfig::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    ar.Field("iOSGpuList", iOSGpuList);
    ar.Field("androidGpuList", androidGpuList);
    ar.Field("isProduction", isProduction);
    ar.Field("isSandBox", isSandBox);
    ar.Field("isDebugMode", isDebugMode);
    ar.Field("buildVersion", buildVersion);
    ar.Field("encryptHashKey", encryptHashKey);
    ar.Field("buildNumber", buildNumber);
}

}  // namespace Zelk
