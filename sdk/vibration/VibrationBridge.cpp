/*
 * Filters vibration requests by platform and records the accepted ones. The two bridges make
 * opposite checks, so on a given platform only one of them accepts calls. An accepted call is
 * recorded, then traced, and a length in milliseconds also goes on to the haptics.
 */
#include "sdk/vibration/VibrationBridge.h"

#include "engine/base/Trace.h"
#include "engine/platform/Application.h"
#include "engine/platform/Haptics.h"

namespace Sdk::Vibration {
namespace {

// The record keeps the latest pulses only, so a long session cannot grow it without end.
constexpr size_t MaxRecorded = 1024;

std::vector<Pulse>& Pulses() {
    static std::vector<Pulse> pulses;
    return pulses;
}

void Record(Pulse pulse) {
    auto& pulses = Pulses();
    // Drops the oldest 512 in one go, so the shift of the rest is rare: with 1024 held, the next
    // pulse leaves 513.
    if (pulses.size() >= MaxRecorded) pulses.erase(pulses.begin(), pulses.begin() + MaxRecorded / 2);
    pulses.push_back(pulse);
}

bool OnIPhone() {
    return Engine::Application::platform() == Engine::RuntimePlatform::IPhonePlayer;
}

}  // namespace

void AndroidBridge::Vibrate(int milliseconds) {
    if (OnIPhone()) return;
    Record({Pulse::Kind::Milliseconds, milliseconds});
    Engine::Trace::Emit("vibrated", {{"milliseconds", milliseconds}});
    Engine::Haptics::Vibrate(milliseconds);
}

void IOSBridge::PlaySystemSound(int soundId) {
    if (!OnIPhone()) return;
    Record({Pulse::Kind::SystemSound, soundId});
    Engine::Trace::Emit("vibrated", {{"soundId", soundId}});
}

const std::vector<Pulse>& RecordedPulses() {
    return Pulses();
}
void ClearRecordedPulses() {
    Pulses().clear();
}

}  // namespace Sdk::Vibration
