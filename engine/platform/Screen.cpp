/*
 * Answers questions about the screen from one shared state: the applied device profile plus the
 * current render size. SetResolution changes only the size and the full-screen flag, while Apply
 * switches the profile and takes its size. Listeners are told after the state is updated, so they
 * can read the new values from Screen.
 */
#include "engine/platform/Screen.h"

#include "engine/base/Log.h"

namespace Engine {
namespace {

struct State {
    const DeviceProfile* profile = &DeviceProfile::Default();
    // Members initialize in declaration order, so the profile has to stay above the sizes read
    // from it.
    int width = profile->width;
    int height = profile->height;
    bool fullScreen = true;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

int Screen::width() {
    return S().width;
}
int Screen::height() {
    return S().height;
}
Resolution Screen::currentResolution() {
    return {S().width, S().height, 60};
}
bool Screen::fullScreen() {
    return S().fullScreen;
}

Rect Screen::safeArea() {
    // Scaled from the profile's own numbers each time, so repeated resizes never drift.
    const State& s = S();
    const DeviceProfile& p = *s.profile;
    // At half the profile's width the factor is 0.5, so an inset of 40 becomes 20.
    float sx = static_cast<float>(s.width) / static_cast<float>(p.width);
    float sy = static_cast<float>(s.height) / static_cast<float>(p.height);
    return {p.safeArea.x * sx, p.safeArea.y * sy, p.safeArea.width * sx, p.safeArea.height * sy};
}

int Screen::displayWidth() {
    return S().profile->width;
}
int Screen::displayHeight() {
    return S().profile->height;
}
float Screen::dpi() {
    return S().profile->dpi;
}

void Screen::SetResolution(int width, int height, bool fullscreen) {
    if (width <= 0 || height <= 0) {
        Log::Errorf("Screen.SetResolution: invalid size {}x{} ignored", width, height);
        return;
    }
    State& s = S();
    // Set before the early return, so a change of mode alone is kept although no listener is
    // called.
    s.fullScreen = fullscreen;
    if (width == s.width && height == s.height) return;
    s.width = width;
    s.height = height;
    resolutionChanged().Invoke(width, height);
}

void Screen::Apply(const DeviceProfile& profile) {
    State& s = S();
    s.profile = &profile;
    s.width = profile.width;
    s.height = profile.height;
    s.fullScreen = true;
    resolutionChanged().Invoke(s.width, s.height);
}

void Screen::ChangeDevice(const DeviceProfile& profile) {
    // Size listeners run first, inside Apply, so layout listeners already find the new size.
    Apply(profile);
    layoutChanged().Invoke();
}

Event<>& Screen::layoutChanged() {
    static Event<> event;
    return event;
}

const DeviceProfile& Screen::profile() {
    return *S().profile;
}

Event<int, int>& Screen::resolutionChanged() {
    static Event<int, int> event;
    return event;
}

void Screen::Reset() {
    S() = State{};
}

}  // namespace Engine
