#pragma once
#include <cstdint>

#include "engine/base/Math.h"

namespace Engine::Gfx {

// 8-bit RGBA, as SDL and PNG files store it.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    static Color32 From(const Color& c) { return {c.R8(), c.G8(), c.B8(), c.A8()}; }
    constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    friend bool operator==(const Color32&, const Color32&) = default;
};

}  // namespace Engine::Gfx
