#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace Engine {

// The voices that sound now, mixed to interleaved stereo floats at one output rate. A voice reads its
// clip with a step of pitch x clipRate / outputRate and linear interpolation, so pitch changes speed
// and tone together. Either Render (the device's thread) or Advance (the silent backend, on the main
// thread) moves voices on; both end a voice at the same point. Thread-safe.
class AudioMixer {
public:
    // A voice: slot in the low 32 bits, generation above; -1 names none.
    using VoiceId = int64_t;

    explicit AudioMixer(int outputFrequency);

    // Starts the samples `fromSeconds` into the clip (wrapped into a looping clip's length; past the
    // end of a one-shot clip nothing starts). -1 when samples is null or empty. `fadeInSeconds` > 0
    // raises the sound from silence to its volume over that long (a soft start).
    VoiceId Start(std::shared_ptr<const AudioSamples> samples, bool loop, float volume, float pitch,
                  float fadeInSeconds = 0, double fromSeconds = 0);
    // Ends the voice: the id reads as stopped at once. With `fadeOutSeconds` > 0 the sound itself
    // dies away over that long (no click at the cut), on its own, then is gone.
    void Stop(VoiceId id, float fadeOutSeconds = 0);
    void StopAll();
    // Volume is clamped to [0, 1], pitch to at most 4; a pitch of 0 or less holds the voice still.
    void Set(VoiceId id, bool loop, float volume, float pitch);
    bool IsPlaying(VoiceId id) const;
    // Seconds into the clip; 0 for a voice that ended.
    double Time(VoiceId id) const;
    int PlayingCount() const;
    int OutputFrequency() const { return outRate; }

    // Writes `frames` stereo frames (overwriting `out`), clipped to [-1, 1].
    void Render(float* out, int frames);
    // Moves every voice on by `seconds` without producing sound.
    void Advance(double seconds);
    // While paused the mix is silence and no voice moves on: every sound resumes where it stood.
    void SetPaused(bool paused);
    bool IsPaused() const;

private:
    struct Voice {
        std::shared_ptr<const AudioSamples> samples;
        double position = 0;  // in clip frames
        float volume = 1;
        float pitch = 1;
        bool loop = false;
        bool playing = false;
        double fadeTotal = 0;  // seconds of the fade-in, and how far it has come
        double faded = 0;
        double fadeOutTotal = 0;  // seconds of a fade-out after a stop (0: none), and what is left
        double fadeOutLeft = 0;
        uint32_t generation = 1;
    };
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    // Moves a voice by `frames` clip frames; ends or wraps it at the end.
    static void Move(Voice& v, double frames);
    // A tail: a stopped voice still dying away. It keeps its slot but no id finds it.
    static bool Fading(const Voice& v) { return v.fadeOutTotal > 0; }
    static void End(Voice& v);

    mutable std::mutex mutex;
    std::vector<Voice> voices;
    bool paused = false;
    int outRate;
};

}  // namespace Engine
