#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/ui/sound/SoundType.h"
#include "game/ui/sound/SoundVolume.h"
#include "lib/foundation/core/SingletonComponent.h"

namespace Plume {

// Plays the game's sounds: one looping music channel, one looping environment channel and a pool of
// 32 effect channels on its own object. Clips are loaded by name on first use ("Sound/BGM/<name>",
// "Sound/SE/<name>") and kept for the whole run; a name whose load failed is not asked for again.
// A volume of -1 means "no volume of its own". Each start is traced as soundPlayed {type, name}, each
// public stop call as one soundStopped {type}. Main thread only.
class SoundManager : public SingletonComponent<SoundManager> {
    ENGINE_TYPE(SoundManager, SingletonComponent<SoundManager>, "Plume.SoundManager")

public:
    static constexpr int maxSourceCount = 32;

    // A track stopped last by StopBGM goes on from where it stopped, fading in; another starts from
    // its beginning.
    void PlayBGM(const std::string& bgmName, float volume = -1);
    void SetBGMPitch(float value);
    void StopBGM();

    // Plays on the first free effect channel. Unless canDuplicated, one playing instance of the same
    // effect is stopped first. With all 32 channels busy the effect is dropped (one warning until a
    // channel frees).
    void PlaySE(const std::string& seName, bool isLoop = false, float volume = -1, float pitch = 1,
                bool canDuplicated = false);
    // Stops every effect channel.
    void StopSE();
    // Stops the first playing effect channel, in pool order, whose clip is named seName.
    void StopSE(const std::string& seName);

    void PlayEnvironmentalSound(const std::string& soundName, float volume = -1);
    void StopEnvironmentalSound();

    // Puts the clip on the channel of that kind and starts it; does nothing without a channel or clip.
    void Play(Engine::AudioClip* clip, SoundType soundType, bool isLoop, float vol, float pitch);
    // The music channel, a free effect channel (null when all are busy), or the environment channel.
    Engine::AudioSource* GetAudioSource(SoundType soundType);
    float GetVolume(SoundType soundType, float vol) const;
    Engine::AudioSource* GetNotPlayingSESource();

    SoundVolume& GetSoundVolume() { return soundVolume; }
    Engine::AudioSource* BgmSource() const { return bgmSource.get(); }
    Engine::AudioSource* EnvironmentalSoundSource() const { return environmentalSoundSource.get(); }
    const std::vector<Engine::Ref<Engine::AudioSource>>& SESourceList() const { return seSourceList; }
    // The clip cached under this name, or null.
    Engine::AudioClip* CachedClip(const std::string& name) const;

    // Seconds the music and the environment sound take to rise from silence when they start.
    float bgmFadeInSeconds = 1.0f;
    float environmentFadeInSeconds = 2.0f;
    // Seconds a stopped sound takes to die away: the music's, and the effects' (only long enough
    // that a loop cut in mid-wave does not click).
    float bgmFadeOutSeconds = 0.6f;
    float seFadeOutSeconds = 0.03f;
    // The music stopped last goes on from where it stopped when the same track is asked for again
    // (the scene change between two attempts), rising over this long rather than from its start.
    float bgmResumeFadeInSeconds = 1.5f;

    // Where the stopped track would go on from: its name (empty when none) and seconds into it.
    const std::string& ResumeName() const { return resumeName; }
    float ResumeSeconds() const { return resumeSeconds; }

    void Awake() override;
    void Serialize(Engine::Archive& ar) override;

private:
    // Loads name from address (one load at a time per address) and calls onLoaded with the clip.
    // An address that failed once is not asked for again.
    void LoadClip(const std::string& name, const std::string& address,
                  std::function<void(Engine::AudioClip*)> onLoaded);
    // Stops the first playing effect channel whose clip is named seName; false when none was.
    bool CutOff(const std::string& seName);

    SoundVolume soundVolume;
    Engine::Ref<Engine::AudioSource> bgmSource;
    Engine::Ref<Engine::AudioSource> environmentalSoundSource;
    std::vector<Engine::Ref<Engine::AudioSource>> seSourceList;
    std::map<std::string, Engine::Ref<Engine::AudioClip>> audioDictionary;
    std::set<std::string> failedAddresses;
    std::map<std::string, std::vector<std::function<void(Engine::AudioClip*)>>> pendingLoads;
    bool poolFullWarned = false;
    std::string resumeName;
    float resumeSeconds = 0;
};

}  // namespace Plume
