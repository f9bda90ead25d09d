#pragma once

namespace Plume {

// What the command line asked of the game itself; set once before the first scene loads.
struct LaunchOptions {
    bool autoplay = false;   // a bot plays every attempt through injected touches
    int stageLimit = -1;     // quit after this many attempts ended; -1: never
    float adFill = 1.0f;     // the ad stand-in's fill rate, 0 to 1
    bool debugMenu = false;  // open the debug menu's tuning page (debug mode only)

    static LaunchOptions& Current() {
        static LaunchOptions options;
        return options;
    }
};

}  // namespace Plume
