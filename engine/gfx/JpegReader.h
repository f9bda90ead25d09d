#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Engine::Gfx {

// JPEG decoding through libjpeg with limits of our own: the size checked is the size the decoder
// reads from the frame header it will decode (never a header of our own reading), at most
// `maxSide` a side; at most MaxScans scans; the decoder's own working memory capped. Internal to
// ImageCodec. Stateless; any thread.
class JpegReader {
public:
    // A progressive picture needs a dozen scans; thousands only make a small file slow to read.
    static constexpr int MaxScans = 100;

    // The frame's size. False with `error` for a header the decoder refuses or a side outside
    // 1..maxSide.
    static bool ReadSize(std::span<const uint8_t> bytes, int maxSide, int& width, int& height,
                         std::string& error);
    // The whole picture as 8-bit RGBA rows, top row first, tightly packed. False with `error` (and
    // `rgba` untouched) on any failure.
    static bool Decode(std::span<const uint8_t> bytes, int maxSide, int& width, int& height,
                       std::vector<uint8_t>& rgba, std::string& error);
};

}  // namespace Engine::Gfx
