/*
 * Checks gradient sampling in both modes and the two colour conversions against worked values,
 * with a small tolerance per channel.
 */
#include "engine/base/Gradient.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

void ExpectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-4);
    EXPECT_NEAR(got.g, want.g, 1e-4);
    EXPECT_NEAR(got.b, want.b, 1e-4);
    EXPECT_NEAR(got.a, want.a, 1e-4);
}

TEST(GradientTest, BlendsOrStepsBetweenKeysAndHoldsTheEnds) {
    // Keys given out of order are sorted.
    Gradient g({{Color::blue(), 1}, {Color::red(), 0.25f}}, {{0, 0}, {1, 0.5f}});
    ExpectColor(g.Evaluate(0), {1, 0, 0, 0});
    ExpectColor(g.Evaluate(-3), {1, 0, 0, 0});
    // Halfway from red to blue: (0.625 - 0.25) / 0.75 = 0.5. The alpha track ended at 0.5, so it
    // holds 1.
    ExpectColor(g.Evaluate(0.625f), {0.5f, 0, 0.5f, 1});
    ExpectColor(g.Evaluate(0.25f), {1, 0, 0, 0.5f});
    ExpectColor(g.Evaluate(7), {0, 0, 1, 1});
    g.mode = GradientMode::Fixed;
    // 0.3 lies past red's key at 0.25, so the next keys decide: blue at 1 and alpha 1 at 0.5.
    ExpectColor(g.Evaluate(0.3f), {0, 0, 1, 1});
    ExpectColor(Gradient().Evaluate(0.5f), Color::white());
}

TEST(GradientTest, HsvRoundTripsAndHueWraps) {
    struct Case {
        Color rgb;
        ColorHSV hsv;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 1}},
        {{0, 1, 0}, {1.0f / 3, 1, 1}},
        {{0, 0, 1}, {2.0f / 3, 1, 1}},
        {{1, 0, 1}, {5.0f / 6, 1, 1}},
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 0.5f, 0}, {1.0f / 12, 1, 1}},
    };
    for (const Case& c : cases) {
        ColorHSV hsv = RGBToHSV(c.rgb);
        EXPECT_NEAR(hsv.h, c.hsv.h, 1e-5);
        EXPECT_NEAR(hsv.s, c.hsv.s, 1e-5);
        EXPECT_NEAR(hsv.v, c.hsv.v, 1e-5);
        ExpectColor(HSVToRGB(hsv.h, hsv.s, hsv.v), {c.rgb.r, c.rgb.g, c.rgb.b, 1});
        // Whole turns up or down must land on the same colour, negative hues included.
        ExpectColor(HSVToRGB(hsv.h + 1, hsv.s, hsv.v), {c.rgb.r, c.rgb.g, c.rgb.b, 1});
        ExpectColor(HSVToRGB(hsv.h - 2, hsv.s, hsv.v), {c.rgb.r, c.rgb.g, c.rgb.b, 1});
    }
    // Value -1 clamps to 0, which is black at any saturation.
    ExpectColor(HSVToRGB(0, 2, -1), {0, 0, 0, 1});
}

}  // namespace
}  // namespace Engine
