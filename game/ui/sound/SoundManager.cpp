/*
 * Turns a sound's name into a clip playing on one of the 34 audio sources the manager adds to its
 * own object. A request by name plays a cached clip at once, or leaves LoadClip a callback that
 * plays it when the load arrives; both ways end in Play, which picks the source, works out the
 * volume and starts it. The clip set on a source doubles as the record of what that channel holds,
 * which is why stopping also removes it. Awake has to run before any request, since it makes the
 * sources.
 */
#include "game/ui/sound/SoundManager.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "game/assets/AddressableAssetManager.h"
#include "game/core/AssetPath.h"

ENGINE_REGISTER_TYPE(Plume::SoundManager)

namespace Plume {
namespace {

void TraceStopped(SoundType type, const std::string* name = nullptr) {
    nlohmann::json fields{{"type", ToString(type)}};
    if (name) fields["name"] = *name;
    Engine::Trace::Emit("soundStopped", std::move(fields));
}

// Removing the clip matters as much as stopping: PlayBGM and PlayEnvironmentalSound ignore a
// request for the clip still set on their channel, so a stopped track could not be started again.
void Clear(Engine::AudioSource* source) {
    if (!source) return;
    source->Stop();
    source->setClip(nullptr);
}

}  // namespace

void SoundManager::Awake() {
    SingletonComponent<SoundManager>::Awake();
    Engine::GameObject* go = gameObject();
    // Emptied first so that the list holds exactly the sources made here, in the pool order that
    // CutOff and the free channel search follow.
    seSourceList.clear();
    for (int i = 0; i < maxSourceCount; ++i) {
        seSourceList.emplace_back(go->AddComponent<Engine::AudioSource>());
        seSourceList.back()->fadeOutSeconds = seFadeOutSeconds;
    }
    bgmSource = Engine::Ref<Engine::AudioSource>(go->AddComponent<Engine::AudioSource>());
    bgmSource->loop = true;
    // Fade lengths are copied to the sources on waking, so changing a setting later does not reach
    // them, apart from the music's fade-in, which Play sets again at a start.
    bgmSource->fadeInSeconds = bgmFadeInSeconds;
    bgmSource->fadeOutSeconds = bgmFadeOutSeconds;
    environmentalSoundSource = Engine::Ref<Engine::AudioSource>(go->AddComponent<Engine::AudioSource>());
    environmentalSoundSource->loop = true;
    environmentalSoundSource->fadeInSeconds = environmentFadeInSeconds;
    // The environment sound has no fade-out setting of its own and shares the music's.
    environmentalSoundSource->fadeOutSeconds = bgmFadeOutSeconds;
}

void SoundManager::Serialize(Engine::Archive& ar) {
    SingletonComponent<SoundManager>::Serialize(ar);
    ar.Field("soundVolume", soundVolume);
    ar.Field("bgmFadeInSeconds", bgmFadeInSeconds);
    ar.Field("environmentFadeInSeconds", environmentFadeInSeconds);
    ar.Field("bgmFadeOutSeconds", bgmFadeOutSeconds);
    ar.Field("seFadeOutSeconds", seFadeOutSeconds);
    ar.Field("bgmResumeFadeInSeconds", bgmResumeFadeInSeconds);
}

void SoundManager::PlayBGM(const std::string& bgmName, float volume) {
    // When the track is already on the channel the whole request is ignored, including a different
    // volume.
    if (Engine::AudioSource* source = bgmSource.get();
        source && source->clip() && source->clip()->name() == bgmName)
        return;
    if (Engine::AudioClip* clip = CachedClip(bgmName)) {
        Play(clip, SoundType::BGM, true, volume, 1);
        return;
    }
    LoadClip(bgmName, AssetPath::Sound::BGM(bgmName),
             [this, volume](Engine::AudioClip* clip) { Play(clip, SoundType::BGM, true, volume, 1); });
}

void SoundManager::SetBGMPitch(float value) {
    if (Engine::AudioSource* source = bgmSource.get()) {
        // Lasts until the next track starts, as Play sets the pitch again and music asks for 1.
        source->pitch = value;
        source->Apply();
    }
}

void SoundManager::StopBGM() {
    // Remembered so that the same track, asked for again, goes on rather than starting over.
    if (Engine::AudioSource* source = bgmSource.get(); source && source->clip() && source->isPlaying()) {
        // Read before Clear takes the clip away. A stop while nothing plays skips this and keeps
        // the earlier track and position.
        resumeName = source->clip()->name();
        resumeSeconds = source->time();
    }
    Clear(bgmSource.get());
    TraceStopped(SoundType::BGM);
}

void SoundManager::PlaySE(const std::string& seName, bool isLoop, float volume, float pitch,
                          bool canDuplicated) {
    // Looks at what plays at the moment of the request; an instance whose load is still under way
    // is not found and will play too.
    if (!canDuplicated) CutOff(seName);
    if (Engine::AudioClip* clip = CachedClip(seName)) {
        Play(clip, SoundType::SE, isLoop, volume, pitch);
        return;
    }
    LoadClip(seName, AssetPath::Sound::SE(seName), [this, isLoop, volume, pitch](Engine::AudioClip* clip) {
        Play(clip, SoundType::SE, isLoop, volume, pitch);
    });
}

void SoundManager::StopSE() {
    for (auto& ref : seSourceList) Clear(ref.get());
    TraceStopped(SoundType::SE);
}

void SoundManager::StopSE(const std::string& seName) {
    CutOff(seName);
    TraceStopped(SoundType::SE, &seName);
}

bool SoundManager::CutOff(const std::string& seName) {
    for (auto& ref : seSourceList) {
        Engine::AudioSource* source = ref.get();
        if (source && source->isPlaying() && source->clip() && source->clip()->name() == seName) {
            Clear(source);
            return true;
        }
    }
    return false;
}

void SoundManager::PlayEnvironmentalSound(const std::string& soundName, float volume) {
    if (Engine::AudioSource* source = environmentalSoundSource.get();
        source && source->clip() && source->clip()->name() == soundName)
        return;
    if (Engine::AudioClip* clip = CachedClip(soundName)) {
        Play(clip, SoundType::Environment, true, volume, 1);
        return;
    }
    // The environment channel's clips live with the effects.
    LoadClip(soundName, AssetPath::Sound::SE(soundName), [this, volume](Engine::AudioClip* clip) {
        Play(clip, SoundType::Environment, true, volume, 1);
    });
}

void SoundManager::StopEnvironmentalSound() {
    Clear(environmentalSoundSource.get());
    TraceStopped(SoundType::Environment);
}

void SoundManager::Play(Engine::AudioClip* clip, SoundType soundType, bool isLoop, float vol, float pitch) {
    if (!clip) return;
    Engine::AudioSource* source = GetAudioSource(soundType);
    if (!source) {
        // One warning per busy spell: five effects asked for while all channels play log one line,
        // and the next effect that gets a channel arms the warning again.
        if (soundType == SoundType::SE && !poolFullWarned) {
            Engine::Log::Warningf("SoundManager: all {} effect channels are busy; '{}' is dropped",
                                  maxSourceCount, clip->name());
            poolFullWarned = true;
        }
        return;
    }
    if (soundType == SoundType::SE) poolFullWarned = false;
    source->setClip(clip);
    source->loop = isLoop;
    // Worked out once, at the start; later changes to the volume settings do not reach a sound
    // already playing.
    source->volume = GetVolume(soundType, vol);
    source->pitch = pitch;
    // Song stopped at 0.5 s starts again at 0.5 s. The remembered track stays until StopBGM next
    // stops a playing one.
    if (soundType == SoundType::BGM && !resumeName.empty() && clip->name() == resumeName) {
        source->fadeInSeconds = bgmResumeFadeInSeconds;
        source->PlayFrom(resumeSeconds);
    } else {
        // A resumed start leaves its own fade length on the source, so an ordinary music start
        // puts the normal one back.
        if (soundType == SoundType::BGM) source->fadeInSeconds = bgmFadeInSeconds;
        source->Play();
    }
    Engine::Trace::Emit("soundPlayed", {{"type", ToString(soundType)}, {"name", clip->name()}});
}

Engine::AudioSource* SoundManager::GetAudioSource(SoundType soundType) {
    switch (soundType) {
        case SoundType::BGM:
            return bgmSource.get();
        case SoundType::SE:
            return GetNotPlayingSESource();
        case SoundType::Environment:
            return environmentalSoundSource.get();
    }
    // Reached by a value outside the enum; Play then returns without a sound or a warning.
    return nullptr;
}

float SoundManager::GetVolume(SoundType soundType, float vol) const {
    if (soundVolume.IsMute()) return 0;
    // With master 0.8 and effects 0.5, a vol of -1 gives 0.8 x 0.5 = 0.4, and a vol of 0.5 gives
    // 0.4 x 0.5 = 0.2. The comparison is exact, so other negative values pass through as factors.
    float base = vol == -1 ? soundVolume.MasterVolume() : soundVolume.MasterVolume() * vol;
    switch (soundType) {
        case SoundType::BGM:
            return base * soundVolume.BGMVolume();
        case SoundType::SE:
            return base * soundVolume.SEVolume();
        case SoundType::Environment:
            return base * soundVolume.EnvironmentalSoundVolume();
    }
    return base;
}

Engine::AudioSource* SoundManager::GetNotPlayingSESource() {
    for (auto& ref : seSourceList)
        if (Engine::AudioSource* source = ref.get(); source && !source->isPlaying()) return source;
    return nullptr;
}

Engine::AudioClip* SoundManager::CachedClip(const std::string& name) const {
    auto it = audioDictionary.find(name);
    return it == audioDictionary.end() ? nullptr : it->second.get();
}

void SoundManager::LoadClip(const std::string& name, const std::string& address,
                            std::function<void(Engine::AudioClip*)> onLoaded) {
    // A missing clip was reported once already; asking again each time would log and load forever.
    if (failedAddresses.count(address)) return;
    auto pending = pendingLoads.find(address);
    if (pending != pendingLoads.end()) {
        // One load per address at a time; every request made meanwhile plays when it arrives.
        pending->second.push_back(std::move(onLoaded));
        return;
    }
    // Queued before subscribing, so the callbacks below find the entry whenever the load finishes.
    pendingLoads[address].push_back(std::move(onLoaded));
    auto subscription = AddressableAssetManager::LoadAsObservable<Engine::AudioClip>(address).Subscribe(
        [this, name, address](Engine::AudioClip* clip) {
            // Taken out of the map before the callbacks run, so that one making a new request
            // could not change the list being walked.
            auto waiting = std::move(pendingLoads[address]);
            pendingLoads.erase(address);
            for (auto& play : waiting) play(clip);
            audioDictionary.emplace(name, Engine::Ref<Engine::AudioClip>(clip));
        },
        [this, name, address](std::exception_ptr) {
            // The load has logged the failure; the name is skipped from now on.
            pendingLoads.erase(address);
            // Failures are kept by address, so a name missing among the effects can still be
            // loaded as music. The requests that waited went with the entry above, unplayed.
            failedAddresses.insert(address);
            Engine::Log::Warningf("SoundManager: no sound '{}'; it is skipped from now on", name);
        });
    // Ties the subscription to this component, so a load arriving after the manager is destroyed
    // does not call back through the captured pointer.
    Engine::Rx::AddTo(subscription, this);
}

}  // namespace Plume
