#pragma once
#include "engine/audio/AudioMixer.h"

namespace Engine {

// The process's audio output. Initialize picks the backend: the SDL2_mixer device, or the silent
// backend when `silent` is set (headless runs) or no device opens. Both play through one AudioMixer;
// the silent one moves playing sounds on with each frame's unscaled delta at the start of the frame,
// so a sound ends in game time. Used before Initialize, the silent backend starts by itself.
// Main thread only.
class Audio {
public:
    // Safe to call again: stops every sound and re-opens. Returns true when a real device is open.
    static bool Initialize(bool silent);
    // Stops every sound and closes the device; the next use starts the silent backend.
    static void Shutdown();
    static bool IsInitialized();
    static bool IsSilent();
    // The mix's output rate, frames per second.
    static int OutputFrequency();
    static int PlayingCount();

    // The mixer the sources play through (starts the silent backend when none is open).
    static AudioMixer& Mixer();
};

}  // namespace Engine
