/*
 * Ties a component's life to one mixer voice id. PlayFrom swaps the old voice for a new one,
 * LateUpdate pushes loop, volume and pitch to it, and disabling or destruction ends it. Fade
 * lengths are read only at start and stop.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/Audio.h"
#include "engine/core/Serialize.h"

ENGINE_REGISTER_TYPE(Engine::AudioSource)

namespace Engine {

AudioSource::~AudioSource() {
    Stop();
}

void AudioSource::setClip(AudioClip* value) {
    clipRef = Ref<AudioClip>(value);
}

void AudioSource::Play() {
    PlayFrom(0);
}

void AudioSource::PlayFrom(float seconds) {
    // Comes before the clip check, so playing without a clip still ends the old sound, which may
    // fade out under the new one.
    Stop();
    AudioClip* c = clipRef.get();
    if (!c) return;
    voice = Audio::Mixer().Start(c->Samples(), loop, volume, pitch, fadeInSeconds, seconds);
}

void AudioSource::Stop() {
    if (voice < 0) return;
    if (Audio::IsInitialized()) Audio::Mixer().Stop(voice, fadeOutSeconds);
    // Dropped even when audio is down; later Stop calls, such as the destructor's after OnDestroy,
    // then do nothing.
    voice = -1;
}

bool AudioSource::isPlaying() const {
    // A clip that ran out leaves its id in `voice`, so the mixer must be asked.
    return voice >= 0 && Audio::IsInitialized() && Audio::Mixer().IsPlaying(voice);
}

float AudioSource::time() const {
    return voice >= 0 && Audio::IsInitialized() ? static_cast<float>(Audio::Mixer().Time(voice)) : 0.0f;
}

void AudioSource::Apply() {
    if (voice >= 0 && Audio::IsInitialized()) Audio::Mixer().Set(voice, loop, volume, pitch);
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}
void AudioSource::OnDestroy() {
    Stop();
}
void AudioSource::LateUpdate() {
    Apply();
}

void AudioSource::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("clip", clipRef);
    ar.Field("loop", loop);
    ar.Field("volume", volume);
    ar.Field("pitch", pitch);
    ar.Field("playOnAwake", playOnAwake);
    ar.Field("fadeInSeconds", fadeInSeconds);
    ar.Field("fadeOutSeconds", fadeOutSeconds);
}

}  // namespace Engine
