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
    // The running device's screen changed shape while the game runs (a page's viewport rotated or
    // resized): Apply, then tell the layoutChanged listeners, which lay the interface out again.
    // Nothing calls it where the screen cannot change (the desktop's profile is fixed for a run).
    static void ChangeDevice(const DeviceProfile& profile);
    static Event<>& layoutChanged();

    // Render-size changes, for the display's render target.
    static Event<int, int>& resolutionChanged();

    // Tests: back to the default profile, listeners kept.
    static void Reset();
};

// Calls its handler at every Screen::layoutChanged while it lives (a component's member: it stops
// with the component). A copy listens to nothing until told to.
class ScreenLayoutListener {
public:
    ScreenLayoutListener() = default;
    ScreenLayoutListener(const ScreenLayoutListener&) {}
    ScreenLayoutListener& operator=(const ScreenLayoutListener&) { return *this; }
    ~ScreenLayoutListener() { Stop(); }
    void Listen(std::function<void()> handler) {
        Stop();
        id = Screen::layoutChanged().Add(std::move(handler));
    }
    void Stop() {
        if (id) Screen::layoutChanged().Remove(id);
        id = 0;
    }

private:
    Event<>::Id id = 0;
};

}  // namespace Engine
