#pragma once
#include <vector>

namespace Sdk::Vibration {

// One pulse asked of the native side: a length in milliseconds (Android) or a system sound id (iOS).
struct Pulse {
    enum class Kind { Milliseconds, SystemSound };
    Kind kind = Kind::Milliseconds;
    int value = 0;
    bool operator==(const Pulse&) const = default;
};

// The Android runtime's vibrator: static "vibrate" with a length in milliseconds. Not present on an
// iPhone, where the call does nothing. Desktop runs use it as Android does.
class AndroidBridge {
public:
    static void Vibrate(int milliseconds);
};

// The iOS system-sound player. Does nothing on any platform but an iPhone.
class IOSBridge {
public:
    static void PlaySystemSound(int soundId);
};

// What the bridges were asked since the last Clear, oldest first (the latest 1024 at most). Each
// accepted call is also traced as "vibrated". Main thread only.
const std::vector<Pulse>& RecordedPulses();
void ClearRecordedPulses();

}  // namespace Sdk::Vibration
