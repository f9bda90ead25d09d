// The interface's layout trace names what the house ads show.
#include "engine/core/Runtime.h"
#include "engine/platform/Screen.h"
#include "game/ui/MainGameUiScene.h"
#include "sdk/ads/HouseAds.h"

namespace Plume {
namespace {

// Gives the main UI scene a function that reports where ads are now. It looks up the house ads on
// each call and returns default rectangles when there are none.
void RegisterAdLayoutSource() {
    MainGameUiScene::SetAdRectSource([] {
        MainGameUiScene::AdRects rects;
        auto* house = Sdk::Ads::HouseAdMediation::Current();
        if (!house) return rects;
        // An overlay wins over the banner: it is reported as the whole screen, and the banner is
        // left out.
        if (house->CurrentOverlay() != Sdk::Ads::Overlay::None) {
            rects.overlay = {0, 0, static_cast<float>(Engine::Screen::width()),
                             static_cast<float>(Engine::Screen::height())};
        } else if (house->IsBannerVisible()) {
            rects.banner = house->BannerRect();
        }
        return rects;
    });
}

}  // namespace
}  // namespace Plume

ENGINE_STARTUP(BeforeSceneLoad, Plume::RegisterAdLayoutSource)
