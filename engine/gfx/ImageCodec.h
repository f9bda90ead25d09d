#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Engine::Gfx {

// PNG and JPEG bytes to 8-bit RGBA and back: PNG through SDL2_image, JPEG through libjpeg with our
// own limits (JpegReader). No renderer needed; any thread (neither decoder keeps shared state).
// Rows are top row first, tightly packed.
class ImageCodec {
public:
    // Largest width or height decoded; bigger pictures are refused from the header the decoder
    // reads, before any pixel memory is taken.
    static constexpr int MaxSide = 8192;

    struct Image {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;
    };

    // What the header says: "png" or "jpeg" and the size; false with `error` for anything else
    // (another format, a truncated header, a zero or oversized side).
    static bool ReadHeader(std::span<const uint8_t> bytes, int& width, int& height, std::string& error);
    // Decodes a whole PNG or JPEG. False with `error` (and `out` untouched) on any failure.
    static bool Decode(std::span<const uint8_t> bytes, Image& out, std::string& error);
    // The same, handing the decoded RGBA rows (top row first, `pitch` bytes apart) to `take`, which
    // copies what it keeps before it returns: no intermediate copy for callers with pixel storage
    // of their own. `take` is called only on success.
    using RowsSink = std::function<void(int width, int height, const uint8_t* rgba, size_t pitch)>;
    static bool Decode(std::span<const uint8_t> bytes, const RowsSink& take, std::string& error);
    // PNG of `width` x `height` RGBA pixels (`withAlpha` false writes RGB). False with `error`.
    static bool EncodePng(int width, int height, const uint8_t* rgba, bool withAlpha,
                          std::vector<uint8_t>& out, std::string& error);
};

}  // namespace Engine::Gfx
