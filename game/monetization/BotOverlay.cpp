// The --autoplay bot closes full-screen ads through their close control, as a person would.
#include <optional>

#include "engine/core/Runtime.h"
#include "game/play/AutoPlayer.h"
#include "sdk/ads/HouseAds.h"

namespace Plume {
namespace {

void RegisterBotOverlay() {
    // Once per process: the bot keeps its handlers across scene loads.
    static bool registered = false;
    if (registered) return;
    registered = true;
    AutoPlayer::AddOverlayHandler([]() -> std::optional<Engine::Vector2> {
        auto* house = Sdk::Ads::HouseAdMediation::Current();
        // Until the close control appears a person waits; so does the bot (its own step is idle
        // while the ad is up, as the clear screen waits for the ad).
        if (!house || house->CurrentOverlay() == Sdk::Ads::Overlay::None || !house->IsCloseControlShown())
            return std::nullopt;
        return house->CloseControlRect().center();
    });
}

}  // namespace
}  // namespace Plume

ENGINE_STARTUP(BeforeSceneLoad, Plume::RegisterBotOverlay)
