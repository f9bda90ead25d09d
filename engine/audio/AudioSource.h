#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace Engine {

// Plays one clip at a time through the audio backend. Changes of loop, volume and pitch reach a playing
// sound at the end of the frame (or at once through Apply). Stops when disabled or destroyed.
class AudioSource : public Behaviour {
    ENGINE_TYPE(AudioSource, Behaviour, "Engine.AudioSource")

public:
    ~AudioSource() override;

    // The clip to play (a weak handle: reads null once the clip is unloaded). Setting it does not start it.
    AudioClip* clip() const { return clipRef.get(); }
    void setClip(AudioClip* value);

    bool loop = false;
    // 0..1, clamped when applied.
    float volume = 1.0f;
    // Playback rate by resampling: 2 is an octave up and twice as fast. At most 4; 0 or less holds the
    // sound where it is (still playing, silent).
    float pitch = 1.0f;
    bool playOnAwake = false;
    // Seconds over which Play raises the sound from silence (0: at full volume at once).
    float fadeInSeconds = 0;
    // Seconds over which a stopped sound dies away on its own (0: cut at once). The source itself
    // reads as stopped at once either way.
    float fadeOutSeconds = 0;

    // Starts the clip from its beginning (restarts it when already playing). Does nothing without a clip.
    void Play();
    // Starts the clip `seconds` into it (wrapped into a looping clip; past a one-shot clip's end
    // nothing plays).
    void PlayFrom(float seconds);
    void Stop();
    // True from Play until Stop or, when not looping, until the clip has played to its end.
    bool isPlaying() const;
    // Seconds into the clip.
    float time() const;
    // Sends loop, volume and pitch to the playing sound now.
    void Apply();

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;
    void Serialize(Archive& ar) override;

private:
    Ref<AudioClip> clipRef;
    AudioMixer::VoiceId voice = -1;  // while started, else -1
};

}  // namespace Engine
