#pragma once
#include <cstdint>
#include <functional>

#include "engine/base/Event.h"
#include "engine/base/Math.h"
#include "engine/platform/DeviceProfile.h"

namespace Engine {

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;  // Hz
    bool operator==(const Resolution&) const = default;
};

// The screen of the applied device profile; never touches a real display. Sizes in screen (render)
// pixels, rectangles with origin bottom-left, y up. Main thread only.
class Screen {
public:
    static int width();
    static int height();
    static Resolution currentResolution();
    static bool fullScreen();
    static Rect safeArea();
    // The first display's own size: the profile's size, whatever SetResolution chose.
    static int displayWidth();
    static int displayHeight();
    static float dpi();

    // Changes the render size; the safe area scales with it. Listeners hear (width, height) when the
    // size changes. A non-positive size is logged and ignored.
    static void SetResolution(int width, int height, bool fullscreen);

    // Makes the profile the running device: screen, safe area, platform, model and GPU names.
    // Listeners hear the new size. The profile must outlive the run (DeviceProfile::All() entries do).
    static void Apply(const DeviceProfile& profile);
    static const DeviceProfile& profile();

    // Render-size changes, for the display's render target.
    static Event<int, int>& resolutionChanged();

    // Tests: back to the default profile, listeners kept.
    static void Reset();
};

}  // namespace Engine
