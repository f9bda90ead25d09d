/*
 * Reads the game's tunable values from a resource and hands out one shared object holding them.
 * Serialize nests the three groups under "Line", "Crane" and "Ad", and each group names its own
 * fields. Instance tries the cached object, then the resource, then an object with default values.
 */
#include "game/core/GameConfig.h"

#include <memory>

#include "engine/base/Log.h"
#include "engine/core/Resources.h"

namespace Plume {

ENGINE_REGISTER_TYPE(GameConfig)

void GameConfig::LineSettings::Serialize(Engine::Archive& ar) {
    // These strings are the keys looked up in the resource; changing one without the other cuts
    // the field off from its stored value.
    ar.Field("DefaultCubeColliderSize", DefaultCubeColliderSize);
    ar.Field("DrawingWidth", DrawingWidth);
    ar.Field("DrawStartThreshold", DrawStartThreshold);
    ar.Field("SleepThreshold", SleepThreshold);
    ar.Field("DrawRestartDistance", DrawRestartDistance);
}

void GameConfig::CraneSettings::Serialize(Engine::Archive& ar) {
    ar.Field("DescentSpeed", DescentSpeed);
    ar.Field("RiseSpeed", RiseSpeed);
    ar.Field("OpenAngle", OpenAngle);
    ar.Field("CloseAngle", CloseAngle);
}

void GameConfig::AdSetting::Serialize(Engine::Archive& ar) {
    ar.Field("AdStartStageID", AdStartStageID);
    ar.Field("IsFingerShowed", IsFingerShowed);
}

void GameConfig::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    ar.Field("Line", Line);
    ar.Field("Crane", Crane);
    ar.Field("Ad", Ad);
}

GameConfig* GameConfig::Instance() {
    static Engine::Ref<GameConfig> cached;
    // Owns the default object for the rest of the process, because cached is only a reference.
    static std::unique_ptr<GameConfig> fallback;
    if (GameConfig* c = cached.get()) return c;
    if (auto* loaded = Engine::Resources::Load<GameConfig>(ConfigName)) {
        cached = loaded;
        return loaded;
    }
    // Without the asset every setting would be unreadable; the defaults keep the game playable.
    Engine::Log::Error(
        "GameConfig: the resource 'GameConfig' is missing or not a Plume.GameConfig; using defaults");
    if (!fallback) fallback = std::make_unique<GameConfig>();
    // Caching the defaults too lets later calls return at the first test while the reference
    // holds, with no new load attempt or error line.
    cached = fallback.get();
    return fallback.get();
}

}  // namespace Plume
