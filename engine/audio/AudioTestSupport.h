/*
 * Builds WAV files byte by byte, so tests need no sound files on disk. Pcm16 and Float32 turn
 * sample values into raw bytes, MakeWav puts the header in front, and AsText repacks the result
 * for functions that take a string.
 */
#pragma once
// WAV bytes built in memory, for the decoders' and players' tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Engine::Testing {

// Lowest byte first: 22050 is 0x5622, so two bytes give 22 56.
inline void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A canonical RIFF/WAVE file: format 1 (PCM) or 3 (float), with `data` as the raw sample bytes.
inline std::vector<uint8_t> MakeWav(int format, int channels, int rate, int bits,
                                    const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // Counts what follows this field: 4 for the WAVE tag, 24 for the format chunk, 8 for the data
    // header, then the data.
    PutLE(out, static_cast<uint32_t>(36 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    PutLE(out, 16, 4);
    PutLE(out, static_cast<uint32_t>(format), 2);
    PutLE(out, static_cast<uint32_t>(channels), 2);
    PutLE(out, static_cast<uint32_t>(rate), 4);
    // Bytes per second: 22050 * 1 * 16 / 8 = 44100 for 16-bit mono.
    PutLE(out, static_cast<uint32_t>(rate * channels * bits / 8), 4);
    PutLE(out, static_cast<uint32_t>(channels * bits / 8), 2);
    PutLE(out, static_cast<uint32_t>(bits), 2);
    tag("data");
    PutLE(out, static_cast<uint32_t>(data.size()), 4);
    for (uint8_t b : data) out.push_back(b);
    return out;
}

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    // -16384 is 0xC000 and is written as 00 C0.
    for (int16_t s : samples) PutLE(out, static_cast<uint16_t>(s), 2);
    return out;
}

inline std::vector<uint8_t> Float32(const std::vector<float>& samples) {
    std::vector<uint8_t> out;
    for (float f : samples) {
        uint32_t bits;
        // Copies the bit pattern without converting the value: 0.25 is 0x3E800000.
        std::memcpy(&bits, &f, 4);
        PutLE(out, bits, 4);
    }
    return out;
}

inline std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace Engine::Testing
