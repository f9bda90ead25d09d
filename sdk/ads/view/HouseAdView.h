#pragma once
#include "sdk/ads/HouseAds.h"

namespace Sdk::Ads {

// The look of the house ads, drawn with the game's renderer (its face, text at its real pixel
// size) after the game and its interface and before every GUI window (developer tools stay
// usable). Main thread only.
class HouseAdView {
public:
    // Makes this view the painter of the house ads (HouseAdMediation::SetPainter).
    static void Install();
    // Draws what `ads` shows this frame; nothing without a display.
    static void Draw(const HouseAdMediation& ads);
};

}  // namespace Sdk::Ads
