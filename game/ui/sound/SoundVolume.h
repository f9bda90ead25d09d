/*
 * Carries plain volume numbers and a mute flag from the template's data to the sound manager. The
 * getters return raw settings with neither master nor mute applied: BGMVolume() stays 0.6 while
 * isMute is true.
 */
#pragma once
#include "engine/core/Serialize.h"

namespace Plume {

// Volume settings of the sound manager, set on its template. Volumes are 0..1.
class SoundVolume {
public:
    float MasterVolume() const { return masterVolume; }
    float BGMVolume() const { return bgmVolume; }
    float SEVolume() const { return seVolume; }
    float EnvironmentalSoundVolume() const { return environmentalSoundVolume; }
    bool IsMute() const { return isMute; }

    // The strings are the keys in the template data, so renaming one loses the values stored under
    // it.
    void Serialize(Engine::Archive& ar) {
        ar.Field("masterVolume", masterVolume);
        ar.Field("bgmVolume", bgmVolume);
        ar.Field("seVolume", seVolume);
        ar.Field("environmentalSoundVolume", environmentalSoundVolume);
        ar.Field("isMute", isMute);
    }

    float masterVolume = 1;
    float bgmVolume = 1;
    float seVolume = 1;
    float environmentalSoundVolume = 1;
    bool isMute = false;
};

}  // namespace Plume
