#pragma once
#include "sdk/ads/HouseAds.h"

namespace Sdk::Ads {

// The look of the house ads, drawn with the immediate-mode GUI behind every GUI window (developer
// tools stay usable) and above the game and its interface. Main thread only.
class HouseAdView {
public:
    // Makes this view the painter of the house ads (HouseAdMediation::SetPainter).
    static void Install();
    // Draws what `ads` shows this frame; nothing when no GUI is up.
    static void Draw(const HouseAdMediation& ads);
};

}  // namespace Sdk::Ads
