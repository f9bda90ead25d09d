/*
 * Bakes a gradient into a texture as a horizontal ramp: each column samples the gradient once,
 * shifts hue, saturation and value, applies a gamma power and fills its full height with the
 * result. Changed settings reach the texture only through ApplyGradient, which does nothing when
 * no texture is set.
 */
#include "game/ui/ColorRampObject.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Serialize.h"

namespace Plume {

ENGINE_REGISTER_TYPE(ColorRampObject)

ColorRampObject::ColorRampObject()
    : _gradient({{Engine::Color::black(), 0}, {Engine::Color::white(), 1}}, {{1, 0}, {1, 1}}) {}

void ColorRampObject::ApplyGradient() {
    Engine::Texture2D* texture = _texture.get();
    if (!texture) return;
    const int w = texture->width(), h = texture->height();
    for (int x = 0; x < w; ++x) {
        // One column has nowhere to run: it takes the start (as written, 0 / 0).
        const float t = w > 1 ? float(x) / float(w - 1) : 0.0f;
        const Engine::Color c = _gradient.Evaluate(_reverseGradient ? 1 - t : t);
        Engine::ColorHSV hsv = Engine::RGBToHSV(c);
        const float hue = hsv.h + _hueShift + 1;
        // Hue is a circle, so it wraps by dropping its whole part, while saturation and value are
        // clamped: 0.9 shifted by 0.2 becomes 2.1 and wraps to 0.1.
        Engine::Color out =
            Engine::HSVToRGB(hue - std::floor(hue), std::clamp(hsv.s + _saturateShift, 0.0f, 1.0f),
                             std::clamp(hsv.v + _valueShift, 0.0f, 1.0f));
        // Gamma bends the colour channels only, 2 turning 0.5 into 0.25; alpha stays as the
        // gradient gave it.
        out = {std::pow(out.r, _gamma), std::pow(out.g, _gamma), std::pow(out.b, _gamma), c.a};
        const Engine::Gfx::Color32 px = Engine::Gfx::Color32::From(out);
        for (int y = 0; y < h; ++y) texture->SetPixel32(x, y, px);
    }
    texture->Apply();
}

void ColorRampObject::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    ar.Field("_gradient", _gradient);
    ar.Field("_reverseGradient", _reverseGradient);
    ar.Field("_hueShift", _hueShift);
    ar.Field("_saturateShift", _saturateShift);
    ar.Field("_valueShift", _valueShift);
    ar.Field("_gamma", _gamma);
    // A picture asset of the project ({"asset": "resources/Ramp.png"}), or none until Initialize.
    ar.Field("_texture", _texture);
}

}  // namespace Plume
