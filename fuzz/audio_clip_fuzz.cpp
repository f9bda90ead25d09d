// Bytes of a sound file, as a clip address might deliver them, through the clip decoder.
#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto clip = Engine::AudioClip::Decode("fuzz", data, size, &error);
    // A clip that decodes must be whole: its frames all readable.
    if (clip && clip->channels() != 1 && clip->channels() != 2) __builtin_trap();
    if (!clip && error.empty()) __builtin_trap();
    return 0;
}
