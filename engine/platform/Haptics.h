#pragma once

namespace Engine {

// The device's vibration motor, where the platform reaches one: a page asks the browser (which
// may ignore it); the desktop has none and does nothing. Main thread.
class Haptics {
public:
    static void Vibrate(int milliseconds);
};

}  // namespace Engine
