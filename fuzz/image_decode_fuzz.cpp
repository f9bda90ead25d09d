// Bytes of a downloaded or bundled picture through the texture decoder (PNG and JPEG only, sizes
// checked from the header before decoding).
#include <cstdint>
#include <span>
#include <string>

#include "engine/gfx/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine::Gfx::ImageCodec::Image image;
    std::string error;
    const bool ok = Engine::Gfx::ImageCodec::Decode(std::span(data, size), image, error);
    if (ok && (image.width < 1 || image.height < 1 || image.width > Engine::Gfx::ImageCodec::MaxSide ||
               image.height > Engine::Gfx::ImageCodec::MaxSide ||
               image.rgba.size() != size_t(image.width) * size_t(image.height) * 4))
        __builtin_trap();
    if (!ok && error.empty()) __builtin_trap();
    return 0;
}
