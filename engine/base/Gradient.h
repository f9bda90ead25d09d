#pragma once
#include <vector>

#include "engine/base/Math.h"

namespace Engine {

struct GradientColorKey {
    Color color = Color::white();
    float time = 0;  // 0..1
    template <typename Ar>
    void Serialize(Ar& ar) {
        ar.Field("color", color);
        ar.Field("time", time);
    }
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;  // 0..1
    template <typename Ar>
    void Serialize(Ar& ar) {
        ar.Field("alpha", alpha);
        ar.Field("time", time);
    }
};

// Blend: colours between keys mix linearly. Fixed: each stretch takes the colour of the key that ends it.
enum class GradientMode { Blend = 0, Fixed = 1 };

// Colour keys and alpha keys along 0..1 (kept in time order); white and opaque without keys.
class Gradient {
public:
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas,
             GradientMode mode = GradientMode::Blend);

    // t is clamped to 0..1; before the first key and after the last, that key's value.
    Color Evaluate(float t) const;
    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
    const std::vector<GradientColorKey>& colorKeys() const { return colors; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphas; }
    GradientMode mode = GradientMode::Blend;

    template <typename Ar>
    void Serialize(Ar& ar) {
        ar.Field("colorKeys", colors);
        ar.Field("alphaKeys", alphas);
        ar.Field("mode", mode);
        if (ar.IsReading()) Sort();
    }

private:
    void Sort();
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
};

// Hue, saturation and value, each 0..1 (hue 0 red, 1/3 green, 2/3 blue).
struct ColorHSV {
    float h = 0, s = 0, v = 0;
};
ColorHSV RGBToHSV(const Color& rgb);
// Alpha 1. Hue wraps round; saturation and value are clamped to 0..1.
Color HSVToRGB(float h, float s, float v);

}  // namespace Engine
