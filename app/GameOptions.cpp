/*
 * Hands the parsed options to the random generator, the debug override, the save-key provider and
 * the launch options.
 */
#include "app/GameOptions.h"

#include "engine/base/Random.h"
#include "game/core/LaunchOptions.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/save/SaveKey.h"

namespace Plume::App {

void ApplyGameOptions(const Options& o) {
    // Without a seed the generator's state is left alone.
    if (o.seed) Engine::Random::InitState(*o.seed);
    if (o.debug) Zelk::BasicConfig::SetDebugModeOverride(o.debug);
    // Save records are keyed by the configuration's save-data key.
    Zelk::SaveKey::SetProvider([] {
        auto* config = Zelk::BasicConfig::Instance();
        return config ? config->EncryptHashKey() : std::string();
    });
    auto& launch = Plume::LaunchOptions::Current();
    launch.autoplay = o.autoplay;
    // Parse caps a given count at 2147483647, so the narrowing keeps its value.
    launch.stageLimit = o.stages < 0 ? -1 : static_cast<int>(o.stages);
    launch.adFill = o.adFill;
    launch.debugMenu = o.debugMenu;
}

}  // namespace Plume::App
