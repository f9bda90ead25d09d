#pragma once
#include "game/ui/sound/VibrationType.h"

namespace Plume {

// Short haptic pulses through the native vibration bridge. Android pulses for a length in
// milliseconds, iOS plays a system sound by id; the desktop uses the Android table.
class Vibration {
public:
    // On the running platform: the iOS table on an iPhone, the Android table elsewhere.
    static void Vibrate(VibrationType type);
    static void VibrateAndroid(VibrationType type);
    static void VibrateIOS(VibrationType type);
    // Milliseconds (Android) or the system sound id (iOS); 0 for a type outside the tables.
    static int GetVibrationValue(VibrationType type, bool isAndroid);
};

}  // namespace Plume
