#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"

namespace Engine {
namespace {

constexpr int MixFrequency = 44100;
constexpr int MixChunkFrames = 1024;

struct State {
    // One mixer for the process: voice ids held by sources stay meaningful across re-opens.
    std::unique_ptr<AudioMixer> mixer = std::make_unique<AudioMixer>(MixFrequency);
    bool initialized = false;
    bool silent = true;
    bool deviceOpen = false;
    Runtime::HookId advanceHook = 0;
};
// Never destroyed: the device thread may still call into the mixer while the process exits.
State& S() {
    static State* s = new State;
    return *s;
}

// SDL_mixer's music hook hands us the whole output buffer, in the float stereo format we opened.
void MixCallback(void* user, Uint8* stream, int bytes) {
    static_cast<AudioMixer*>(user)->Render(reinterpret_cast<float*>(stream),
                                           bytes / static_cast<int>(2 * sizeof(float)));
}

void CloseDevice() {
    State& s = S();
    if (!s.deviceOpen) return;
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.deviceOpen = false;
}

bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Infof("no audio device ({}); sounds play silently", SDL_GetError());
        return false;
    }
    // No allowed changes: SDL converts to the device, so the hook always sees float stereo.
    if (Mix_OpenAudioDevice(MixFrequency, AUDIO_F32SYS, 2, MixChunkFrames, nullptr, 0) != 0) {
        Log::Warningf("audio device did not open ({}); sounds play silently", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    S().deviceOpen = true;
    return true;
}

// Frame hooks end with each run (Runtime::Shutdown), so every Initialize adds it again.
void InstallAdvanceHook() {
    State& s = S();
    if (s.advanceHook) Runtime::RemoveFrameHook(s.advanceHook);
    s.advanceHook = Runtime::AddFrameHook(FramePhase::PollInput, [] {
        State& st = S();
        if (st.initialized && st.silent) st.mixer->Advance(Time::unscaledDeltaTime());
    });
}

// Here rather than beside AudioClip: this file is linked wherever a source plays, so the
// registration cannot be dropped by the linker.
const bool loadersRegistered = [] {
    auto load = [](const std::string& fullPath) -> std::unique_ptr<Object> {
        std::string error;
        auto clip = AudioClip::LoadFile(fullPath, &error);
        if (!clip) Log::Errorf("sound '{}': {}", fullPath, error);
        return clip;
    };
    AssetDatabase::RegisterLoader(".wav", load);
    AssetDatabase::RegisterLoader(".ogg", load);
    return true;
}();

// Every run starts quiet: a window gets the device, headless runs and tests the silent backend.
// The game's sound pauses with the application (a minimised window) and resumes with it.
const bool resetterRegistered = [] {
    Runtime::RegisterResetter([] {
        Audio::Initialize(!Application::isWindowed());
        InstallAdvanceHook();
    });
    Application::pauseChanged().Add([](bool paused) { S().mixer->SetPaused(paused); });
    return true;
}();

}  // namespace

bool Audio::Initialize(bool silent) {
    State& s = S();
    s.mixer->StopAll();
    s.mixer->SetPaused(Application::isPaused());
    // Re-opening an open device would drop and re-add the hook for nothing.
    if (s.initialized && s.silent == silent && (silent || s.deviceOpen)) return !s.silent;
    CloseDevice();
    s.silent = silent || !OpenDevice();
    if (!s.silent) Mix_HookMusic(MixCallback, s.mixer.get());
    s.initialized = true;
    if (!s.advanceHook) InstallAdvanceHook();
    return !s.silent;
}

void Audio::Shutdown() {
    State& s = S();
    s.mixer->StopAll();
    CloseDevice();
    s.initialized = false;
    s.silent = true;
}

bool Audio::IsInitialized() {
    return S().initialized;
}
bool Audio::IsSilent() {
    return S().silent;
}
int Audio::OutputFrequency() {
    return Mixer().OutputFrequency();
}
int Audio::PlayingCount() {
    return S().mixer->PlayingCount();
}

AudioMixer& Audio::Mixer() {
    State& s = S();
    if (!s.initialized) Initialize(true);
    return *s.mixer;
}

}  // namespace Engine
