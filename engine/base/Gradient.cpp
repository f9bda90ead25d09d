/*
 * Samples a colour at a point along two independent key tracks, one for colour and one for alpha,
 * and converts between RGB and hue, saturation and value. Setting keys ends in Sort, because
 * Sample looks for the first key at or after t and so relies on time order. Evaluate limits t,
 * samples each track and puts the alpha into the colour.
 */
#include "engine/base/Gradient.h"

#include <algorithm>
#include <cmath>

namespace Engine {

Gradient::Gradient(std::vector<GradientColorKey> c, std::vector<GradientAlphaKey> a, GradientMode m)
    : mode(m), colors(std::move(c)), alphas(std::move(a)) {
    Sort();
}

void Gradient::SetKeys(std::vector<GradientColorKey> c, std::vector<GradientAlphaKey> a) {
    colors = std::move(c);
    alphas = std::move(a);
    Sort();
}

void Gradient::Sort() {
    // Stable, so keys sharing a time keep their given order and make a hard step: at that time the
    // first one counts, just past it blending starts from the last.
    std::stable_sort(colors.begin(), colors.end(), [](auto& x, auto& y) { return x.time < y.time; });
    std::stable_sort(alphas.begin(), alphas.end(), [](auto& x, auto& y) { return x.time < y.time; });
}

namespace {
// The value of keys (time, value) at t, blended or fixed.
template <typename Key, typename Get, typename Mix>
auto Sample(const std::vector<Key>& keys, float t, GradientMode mode, Get get, Mix mix) {
    if (t <= keys.front().time) return get(keys.front());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t > keys[i].time) continue;
        if (mode == GradientMode::Fixed) return get(keys[i]);
        const float span = keys[i].time - keys[i - 1].time;
        const float k = span > 0 ? (t - keys[i - 1].time) / span : 1;
        return mix(get(keys[i - 1]), get(keys[i]), k);
    }
    return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float t) const {
    // NaN is caught first, since clamp would let it through into the blend.
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0f, 1.0f);
    Color c = Color::white();
    if (!colors.empty()) {
        c = Sample(
            colors, t, mode, [](const GradientColorKey& k) { return k.color; },
            [](Color a, Color b, float k) {
                return Color{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, 1};
            });
    }
    c.a = alphas.empty() ? 1
                         : Sample(
                               alphas, t, mode, [](const GradientAlphaKey& k) { return k.alpha; },
                               [](float a, float b, float k) { return a + (b - a) * k; });
    return c;
}

ColorHSV RGBToHSV(const Color& c) {
    const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    const float d = mx - mn;
    ColorHSV out;
    out.v = mx;
    out.s = mx > 0 ? d / mx : 0;
    // A grey has no hue; leaving h at 0 avoids dividing by zero.
    if (d <= 0) return out;
    float h;
    if (mx == c.r)
        h = (c.g - c.b) / d;
    else if (mx == c.g)
        h = 2 + (c.b - c.r) / d;
    else
        h = 4 + (c.r - c.g) / d;
    h /= 6;
    // Magenta (1, 0, 1) gives -1, then -1/6, which wraps to 5/6.
    out.h = h < 0 ? h + 1 : h;
    return out;
}

Color HSVToRGB(float h, float s, float v) {
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    h = h - std::floor(h);
    const float x = h * 6;
    // A tiny negative hue can round up to exactly 1, making x 6; the remainder takes it back to
    // sector 0.
    const int sector = static_cast<int>(x) % 6;
    const float f = x - std::floor(x);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

}  // namespace Engine
