/*
 * Mixes playing voices into a clamped stereo float buffer, or moves them on in time without
 * producing sound. Start puts a sound into a free slot and returns an id that the other calls use
 * to reach it; Render and Advance both move voices forward and end those that run out. One mutex
 * guards the voices and the pause flag, because Render may run on the audio device's thread while
 * the game calls the rest.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

constexpr float MaxPitch = 4.0f;

// std::clamp would pass NaN through, and one NaN gain would spoil the whole mix, so non-finite
// volumes become 0.
float ClampVolume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
// Only the top is capped. A pitch of zero or less is kept, and such a voice holds its position.
float ClampPitch(float p) {
    return std::isfinite(p) ? std::min(p, MaxPitch) : 1.0f;
}

// One channel's value at a whole frame; past the end it wraps (looping) or is silent.
float SampleAt(const AudioSamples& s, int64_t frame, int channel, bool loop) {
    const int64_t frames = s.Frames();
    if (frame >= frames) {
        if (!loop) return 0.0f;
        // The modulo relies on the clip having frames, which Start guarantees by refusing empty
        // ones.
        frame %= frames;
    }
    // Asking a mono clip for channel 1 falls back to channel 0, so mono plays equally on both
    // sides.
    return s.data[static_cast<size_t>(frame * s.channels + std::min(channel, s.channels - 1))];
}

}  // namespace

AudioMixer::AudioMixer(int outputFrequency) : outRate(outputFrequency > 0 ? outputFrequency : 44100) {}

AudioMixer::VoiceId AudioMixer::Start(std::shared_ptr<const AudioSamples> samples, bool loop, float volume,
                                      float pitch, float fadeInSeconds, double fromSeconds) {
    if (!samples || samples->Frames() == 0 || samples->frequency <= 0) return -1;
    double position = std::isfinite(fromSeconds) && fromSeconds > 0 ? fromSeconds * samples->frequency : 0;
    const auto length = static_cast<double>(samples->Frames());
    if (position >= length) {
        if (!loop) return -1;
        // Starting 2.5 s into a 1 s loop at 22050 Hz gives frame 55125, which wraps to 11025.
        position = std::fmod(position, length);
    }
    std::lock_guard lock(mutex);
    size_t slot = 0;
    while (slot < voices.size() && voices[slot].playing) ++slot;
    if (slot == voices.size()) voices.emplace_back();
    Voice& v = voices[slot];
    // The generation outlives the slot's reset, so ids from the slot's earlier sounds stop
    // matching.
    const uint32_t generation = v.generation + 1;
    v = Voice{};
    v.generation = generation;
    v.samples = std::move(samples);
    v.loop = loop;
    v.volume = ClampVolume(volume);
    v.pitch = ClampPitch(pitch);
    v.fadeTotal = fadeInSeconds > 0 && std::isfinite(fadeInSeconds) ? fadeInSeconds : 0;
    v.position = position;
    v.playing = true;
    // The upper 32 bits hold the generation and the lower 32 the slot: generation 3 in slot 2
    // gives 3 * 2^32 + 2.
    return static_cast<VoiceId>((static_cast<uint64_t>(generation) << 32) | slot);
}

// Takes no lock, so the caller must hold the mutex for as long as it uses the pointer. Stale ids,
// ended voices and voices fading out all give null.
AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
    if (id < 0) return nullptr;
    const size_t slot = static_cast<uint32_t>(id);
    const uint32_t generation = static_cast<uint32_t>(static_cast<uint64_t>(id) >> 32);
    if (slot >= voices.size() || voices[slot].generation != generation || !voices[slot].playing ||
        Fading(voices[slot]))
        return nullptr;
    return &voices[slot];
}

const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const {
    return const_cast<AudioMixer*>(this)->Find(id);
}

// Letting go of the samples can free an unloaded clip's memory. After this v.samples is null, so
// callers must check playing before touching it.
void AudioMixer::End(Voice& v) {
    v.playing = false;
    v.samples.reset();
    v.fadeOutTotal = v.fadeOutLeft = 0;
}

void AudioMixer::Stop(VoiceId id, float fadeOutSeconds) {
    std::lock_guard lock(mutex);
    Voice* v = Find(id);
    if (!v) return;
    // While paused neither Render nor Advance moves a fade on, so the voice is ended at once.
    if (fadeOutSeconds > 0 && std::isfinite(fadeOutSeconds) && !paused) {
        // The id is done with; the sound dies away in its slot, which Start skips until it ends.
        v->fadeOutTotal = v->fadeOutLeft = fadeOutSeconds;
        ++v->generation;
        return;
    }
    End(*v);
}

void AudioMixer::StopAll() {
    std::lock_guard lock(mutex);
    for (Voice& v : voices) End(v);
}

void AudioMixer::Set(VoiceId id, bool loop, float volume, float pitch) {
    std::lock_guard lock(mutex);
    if (Voice* v = Find(id)) {
        v->loop = loop;
        v->volume = ClampVolume(volume);
        v->pitch = ClampPitch(pitch);
    }
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    std::lock_guard lock(mutex);
    return Find(id) != nullptr;
}

// Seconds into the clip at its own rate, whatever the pitch; a looping voice starts again from 0
// at each wrap.
double AudioMixer::Time(VoiceId id) const {
    std::lock_guard lock(mutex);
    const Voice* v = Find(id);
    return v ? v->position / v->samples->frequency : 0.0;
}

int AudioMixer::PlayingCount() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(
        std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.playing && !Fading(v); }));
}

// Wraps a looping voice and ends any other at the clip's end: in 100 frames, 98 plus 5 wraps to 3.
void AudioMixer::Move(Voice& v, double frames) {
    const double length = static_cast<double>(v.samples->Frames());
    v.position += frames;
    if (v.position < length) return;
    if (v.loop) {
        v.position = std::fmod(v.position, length);
    } else {
        End(v);
    }
}

void AudioMixer::Render(float* out, int frames) {
    if (frames <= 0) return;
    // Voices are added on top of this, and a paused mixer leaves it as silence.
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    std::lock_guard lock(mutex);
    if (paused) return;
    for (Voice& v : voices) {
        if (!v.playing || v.pitch <= 0) continue;
        const AudioSamples& s = *v.samples;
        // Clip frames per output frame: a 22050 Hz clip at pitch 1 moves 0.5 per frame at 44100
        // Hz, hence the interpolation below.
        const double step = static_cast<double>(v.pitch) * s.frequency / outRate;
        // Move can end the voice and release the samples behind s, so playing is tested again
        // before each frame.
        for (int i = 0; i < frames && v.playing; ++i) {
            const auto whole = static_cast<int64_t>(v.position);
            const auto frac = static_cast<float>(v.position - static_cast<double>(whole));
            float gain = v.volume;
            if (v.faded < v.fadeTotal) {
                // Rises from 0 to full volume over fadeTotal, counted in output time so that pitch
                // does not change the fade's length.
                gain *= static_cast<float>(v.faded / v.fadeTotal);
                v.faded += 1.0 / outRate;
            }
            if (Fading(v)) {
                gain *= static_cast<float>(v.fadeOutLeft / v.fadeOutTotal);
                v.fadeOutLeft -= 1.0 / outRate;
                if (v.fadeOutLeft <= 0) {
                    End(v);
                    break;
                }
            }
            for (int c = 0; c < 2; ++c) {
                const float a = SampleAt(s, whole, c, v.loop);
                // At the last frame a loop blends into its first frame, while a one-shot blends
                // into silence.
                const float b = SampleAt(s, whole + 1, c, v.loop);
                out[i * 2 + c] += gain * (a + (b - a) * frac);
            }
            Move(v, step);
        }
    }
    // Clamped after all voices are summed: two at 0.8 add up to 1.6 and come out as 1.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::Advance(double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative times.
    if (!(seconds > 0)) return;
    std::lock_guard lock(mutex);
    if (paused) return;
    for (Voice& v : voices) {
        if (!v.playing) continue;
        v.faded = std::min(v.fadeTotal, v.faded + seconds);
        // The time is taken off only for a fading voice. Once ended it must skip Move, which reads
        // the released samples.
        if (Fading(v) && (v.fadeOutLeft -= seconds) <= 0) {
            End(v);
            continue;
        }
        // Half a second at pitch 2 moves a 22050 Hz clip by 22050 frames.
        if (v.pitch > 0) Move(v, seconds * v.pitch * v.samples->frequency);
    }
}

void AudioMixer::SetPaused(bool p) {
    std::lock_guard lock(mutex);
    // Voices keep their slots and positions, so unpausing resumes each where it stood.
    paused = p;
}

bool AudioMixer::IsPaused() const {
    std::lock_guard lock(mutex);
    return paused;
}

}  // namespace Engine
