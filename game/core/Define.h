#pragma once

namespace Plume {

// Store pages of the game.
struct Define {
    static constexpr const char* ANDROID_STORE_URL =
        "https://play.google.com/store/apps/details?id=jp.plume.cranegame";
    static constexpr const char* IOS_STORE_URL = "https://apps.apple.com/app/id1500000000";
};

}  // namespace Plume
