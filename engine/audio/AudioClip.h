#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

// Decoded samples of a clip: interleaved floats in [-1, 1]. Shared with the voices playing them, so a
// clip may be unloaded while it still sounds.
struct AudioSamples {
    std::vector<float> data;
    int channels = 0;   // 1 or 2
    int frequency = 0;  // frames per second
    int64_t Frames() const { return channels ? static_cast<int64_t>(data.size()) / channels : 0; }
};

// A sound asset. Its name is its file name without the extension ("sounds/se/Clear.wav" -> "Clear").
// Loaded by the asset database from .wav and .ogg files, or made from samples.
class AudioClip : public Object {
    ENGINE_TYPE(AudioClip, Object, "Engine.AudioClip")

public:
    AudioClip() = default;

    // A clip over decoded samples. Null (with `error`) unless channels is 1 or 2 and the rate positive.
    static std::unique_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency, std::string* error = nullptr);
    // Decodes a WAV (PCM 8/16/24/32-bit or float) or Ogg Vorbis file held in memory. Null with
    // `error` set when the bytes are not a sound this engine reads.
    static std::unique_ptr<AudioClip> Decode(const std::string& name, const uint8_t* data, size_t size,
                                             std::string* error);
    // Reads and decodes a file; null with `error` set on failure.
    static std::unique_ptr<AudioClip> LoadFile(const std::string& path, std::string* error);

    int channels() const { return pcm ? pcm->channels : 0; }
    int frequency() const { return pcm ? pcm->frequency : 0; }
    // Sample frames (one value per channel).
    int64_t samples() const { return pcm ? pcm->Frames() : 0; }
    // Seconds at pitch 1.
    float length() const {
        return frequency() > 0 ? static_cast<float>(samples()) / static_cast<float>(frequency()) : 0.0f;
    }
    const std::shared_ptr<const AudioSamples>& Samples() const { return pcm; }

private:
    std::shared_ptr<const AudioSamples> pcm;
};

}  // namespace Engine
