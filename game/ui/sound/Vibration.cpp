/*
 * Turns a pulse type into one number from a per-platform table and hands that number to the
 * matching native bridge. Vibrate only picks the platform method; each of those looks up its own
 * table through GetVibrationValue.
 */
#include "game/ui/sound/Vibration.h"

#include "engine/platform/Application.h"
#include "sdk/vibration/VibrationBridge.h"

namespace Plume {
namespace {

int TableValue(VibrationType type, const int (&table)[3]) {
    const int i = static_cast<int>(type);
    // The range check comes first because the enum can hold any integer cast to it: 3 or -1 gives
    // 0 instead of a read outside the table.
    return i >= 0 && i < 3 ? table[i] : 0;
}

constexpr int AndroidMilliseconds[3] = {10, 50, 250};
constexpr int IOSSoundIds[3] = {1519, 1102, 1350};

}  // namespace

void Vibration::Vibrate(VibrationType type) {
    if (Engine::Application::platform() == Engine::RuntimePlatform::IPhonePlayer)
        VibrateIOS(type);
    else
        VibrateAndroid(type);
}

void Vibration::VibrateAndroid(VibrationType type) {
    Sdk::Vibration::AndroidBridge::Vibrate(GetVibrationValue(type, true));
}

void Vibration::VibrateIOS(VibrationType type) {
    Sdk::Vibration::IOSBridge::PlaySystemSound(GetVibrationValue(type, false));
}

int Vibration::GetVibrationValue(VibrationType type, bool isAndroid) {
    return TableValue(type, isAndroid ? AndroidMilliseconds : IOSSoundIds);
}

}  // namespace Plume
