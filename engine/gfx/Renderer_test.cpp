#include "engine/gfx/Renderer.h"

#include <SDL.h>

#include <vector>

#include "engine/gfx/GfxTestFixture.h"

namespace Engine::Gfx {
namespace {

const Color32 Red{255, 0, 0, 255};
const Color32 Green{0, 255, 0, 255};
const Color32 Blue{0, 0, 255, 255};
const Color32 Black{0, 0, 0, 255};
const Color32 White{255, 255, 255, 255};

using RendererTest = GfxTest;

TEST_F(RendererTest, ClearFillAndBlend) {
    R().Clear(Color::blue());
    R().FillRect({10, 10, 40, 20}, Color::red());
    R().FillRect({30, 10, 40, 20}, Color(0, 1, 0, 0.5f));  // half green over red and over blue
    EXPECT_PIXEL(5, 5, Blue);
    EXPECT_PIXEL(15, 15, Red);
    EXPECT_PIXEL(35, 15, (Color32{128, 128, 0, 255}));
    EXPECT_PIXEL(60, 15, (Color32{0, 128, 128, 255}));
    EXPECT_PIXEL(75, 15, Blue);
}

TEST_F(RendererTest, OutlineRectKeepsInsideAndEvenCorners) {
    R().OutlineRect({20, 20, 60, 40}, Color(1, 1, 1, 0.5f), 4);
    EXPECT_PIXEL(21, 40, (Color32{128, 128, 128, 255}));
    EXPECT_PIXEL(78, 40, (Color32{128, 128, 128, 255}));
    // Corners belong to one band only, so a translucent border is not darker there.
    EXPECT_PIXEL(21, 21, (Color32{128, 128, 128, 255}));
    EXPECT_PIXEL(78, 58, (Color32{128, 128, 128, 255}));
    EXPECT_PIXEL(50, 40, Black);
    EXPECT_PIXEL(50, 18, Black);
}

TEST_F(RendererTest, FillQuadTurnsClockwise) {
    // A long thin bar turned 90 degrees stands upright.
    R().FillQuad({100, 100}, {80, 10}, 90, Color::green());
    EXPECT_PIXEL(100, 65, Green);
    EXPECT_PIXEL(100, 135, Green);
    EXPECT_PIXEL(135, 100, Black);
    // At 45 degrees clockwise (y down) the bar runs from top-left to bottom-right.
    R().Clear(Color::black());
    R().FillQuad({100, 100}, {80, 10}, 45, Color::green());
    EXPECT_PIXEL(120, 120, Green);
    EXPECT_PIXEL(80, 80, Green);
    EXPECT_PIXEL(120, 80, Black);
}

TEST_F(RendererTest, CirclesFillAndRing) {
    R().FillCircle({60, 60}, 30, Color::red());
    EXPECT_PIXEL(60, 60, Red);
    EXPECT_PIXEL(60, 33, Red);
    EXPECT_PIXEL(87, 60, Red);
    EXPECT_PIXEL(60, 93, Black);
    EXPECT_PIXEL(82, 82, Black);  // outside the circle, inside its bounding box

    R().OutlineCircle({200, 100}, 40, Color::white(), 6);
    EXPECT_PIXEL(240, 100, White);
    EXPECT_PIXEL(200, 60, White);
    EXPECT_PIXEL(200, 100, Black);
    EXPECT_PIXEL(200, 50, Black);
}

TEST_F(RendererTest, CircleSegmentsGrowWithRadiusWithinBounds) {
    EXPECT_GE(Renderer::CircleSegments(0), 8);
    EXPECT_GE(Renderer::CircleSegments(2), 8);
    EXPECT_LT(Renderer::CircleSegments(10), Renderer::CircleSegments(100));
    EXPECT_LE(Renderer::CircleSegments(1e6f), 512);
}

TEST_F(RendererTest, ThickLineCoversItsWidthOnly) {
    R().DrawLine({20, 100}, {300, 100}, 10, Color::white());
    EXPECT_PIXEL(160, 96, White);
    EXPECT_PIXEL(160, 103, White);
    EXPECT_PIXEL(160, 108, Black);
    EXPECT_PIXEL(10, 100, Black);  // no caps past the ends
    R().DrawLine({20, 20}, {120, 120}, 6, Color::red());
    EXPECT_PIXEL(70, 70, Red);
    EXPECT_PIXEL(80, 60, Black);
    // Zero length and zero width draw nothing rather than garbage.
    R().DrawLine({200, 30}, {200, 30}, 10, Color::white());
    R().DrawLine({200, 30}, {250, 30}, 0, Color::white());
    EXPECT_PIXEL(200, 30, Black);
    EXPECT_PIXEL(225, 30, Black);
}

TEST_F(RendererTest, PolylineCornersAreJoinedWithoutOverlap) {
    // An L: right along y=50 then down along x=150, width 20, half transparent.
    std::vector<Vector2> pts{{50, 50}, {150, 50}, {150, 150}};
    R().DrawPolyline(pts, 20, Color(1, 1, 1, 0.5f));
    const Color32 half{128, 128, 128, 255};
    EXPECT_PIXEL(100, 50, half);
    EXPECT_PIXEL(150, 100, half);
    // The outer corner is filled by the mitre, and the joint is blended once, not twice.
    EXPECT_PIXEL(158, 42, half);
    EXPECT_PIXEL(150, 50, half);
    EXPECT_PIXEL(145, 55, half);
    EXPECT_PIXEL(165, 35, Black);
}

TEST_F(RendererTest, PolylineSharpTurnIsBevelledAndClosedShapesJoin) {
    // A hairpin would make a mitre spike far beyond the corner; the bevel keeps it near.
    std::vector<Vector2> hairpin{{50, 100}, {150, 100}, {50, 110}};
    R().DrawPolyline(hairpin, 10, Color::white());
    EXPECT_PIXEL(100, 100, White);
    EXPECT_PIXEL(148, 102, White);
    EXPECT_PIXEL(175, 103, Black);
    EXPECT_PIXEL(230, 104, Black);

    R().Clear(Color::black());
    std::vector<Vector2> square{{200, 50}, {280, 50}, {280, 130}, {200, 130}};
    R().DrawPolyline(square, 8, Color::green(), true);
    EXPECT_PIXEL(240, 50, Green);
    EXPECT_PIXEL(200, 90, Green);  // the closing edge
    EXPECT_PIXEL(197, 47, Green);  // the closing corner is mitred too
    EXPECT_PIXEL(240, 90, Black);
}

// Edges are anti-aliased: a pixel half inside takes half the colour, one outside none.
TEST_F(RendererTest, EdgesBlendByTheShareOfThePixelCovered) {
    std::vector<Vector2> half{{10, 10.5f}, {60, 10.5f}, {60, 40}, {10, 40}};
    R().FillPolygon(half, Color::white());
    EXPECT_PIXEL(30, 10, (Color32{128, 128, 128, 255}));
    EXPECT_PIXEL(30, 20, White);
    EXPECT_PIXEL(30, 9, Black);
    // A circle's rim shades from the colour to the background.
    R().FillCircle({200, 100}, 30.5f, Color::white());
    const Color32 rim = Pixel(230, 100);
    EXPECT_GT(rim.r, 40);
    EXPECT_LT(rim.r, 215);
    EXPECT_PIXEL(200, 100, White);
}

// Round corners and ends: the stroke reaches half its width past its ends and stays even where a
// translucent one crosses itself.
TEST_F(RendererTest, RoundStrokesHaveRoundEndsAndBlendOnceWhereTheyCross) {
    std::vector<Vector2> line{{50, 50}, {150, 50}};
    R().DrawPolyline(line, 20, Color::white(), false, LineJoin::Round, LineCap::Round);
    EXPECT_PIXEL(156, 50, White);  // inside the round end
    EXPECT_PIXEL(157, 41, Black);  // its corner is cut off
    R().Clear(Color::black());
    R().DrawPolyline(line, 20, Color::white());
    EXPECT_PIXEL(156, 50, Black);  // a butt end stops at the point

    R().Clear(Color::black());
    std::vector<Vector2> cross{{50, 100}, {150, 180}, {150, 100}, {50, 180}};
    R().DrawPolyline(cross, 16, Color(1, 1, 1, 0.5f), false, LineJoin::Round, LineCap::Round);
    const Color32 halfGrey{128, 128, 128, 255};
    EXPECT_PIXEL(100, 140, halfGrey);  // where the stroke crosses itself
    EXPECT_PIXEL(75, 120, halfGrey);
    EXPECT_PIXEL(150, 100, halfGrey);  // a round corner, one layer
}

TEST_F(RendererTest, PolylineDegenerateInputsDrawNothingAndDoNotCrash) {
    std::vector<Vector2> one{{10, 10}};
    std::vector<Vector2> same{{10, 10}, {10, 10}, {10, 10}};
    std::vector<Vector2> none;
    R().DrawPolyline(one, 5, Color::white());
    R().DrawPolyline(same, 5, Color::white(), true);
    R().DrawPolyline(none, 5, Color::white());
    EXPECT_EQ(LitPixels({0, 0, 40, 40}), 0);
}

TEST_F(RendererTest, PolygonsAndTriangleLists) {
    std::vector<Vector2> hexagon;
    for (int i = 0; i < 6; ++i) {
        float a = i * Mathf::PI / 3;
        hexagon.push_back({80 + 40 * std::cos(a), 100 + 40 * std::sin(a)});
    }
    R().FillPolygon(hexagon, Color::blue());
    EXPECT_PIXEL(80, 100, Blue);
    EXPECT_PIXEL(115, 100, Blue);
    EXPECT_PIXEL(80, 55, Black);

    // Two triangles and a leftover point that is ignored.
    std::vector<Vector2> tris{{200, 20}, {260, 20}, {200, 80}, {260, 120}, {300, 120}, {300, 180}, {0, 0}};
    R().FillTriangles(tris, Color::red());
    EXPECT_PIXEL(210, 30, Red);
    EXPECT_PIXEL(295, 130, Red);
    EXPECT_PIXEL(255, 75, Black);
}

TEST_F(RendererTest, TextureQuadrantsTintSourceAndFlip) {
    const uint8_t px[] = {255, 0, 0,   255, 0,   255, 0,   255,   // red, green
                          0,   0, 255, 255, 255, 255, 255, 255};  // blue, white
    Texture t = Texture::FromPixels(R(), 2, 2, px);
    ASSERT_TRUE(t);
    EXPECT_EQ(t.Width(), 2);
    R().DrawTexture(t, Rect{0, 0, 80, 80});
    EXPECT_PIXEL(5, 5, Red);
    EXPECT_PIXEL(75, 5, Green);
    EXPECT_PIXEL(5, 75, Blue);
    EXPECT_PIXEL(75, 75, White);

    // The same texture twice in one frame with different tints: each draw keeps its own.
    Rect white{1, 1, 1, 1};
    R().DrawTexture(t, Rect{100, 0, 20, 20}, Color(1, 0, 0, 1), &white);
    R().DrawTexture(t, Rect{130, 0, 20, 20}, Color(0, 0, 1, 1), &white);
    R().DrawTexture(t, Rect{160, 0, 20, 20}, Color(1, 1, 1, 0.5f), &white);
    EXPECT_PIXEL(110, 10, Red);
    EXPECT_PIXEL(140, 10, Blue);
    EXPECT_PIXEL(170, 10, (Color32{128, 128, 128, 255}));

    R().DrawTexture(t, Rect{200, 100, 80, 80}, Color::white(), nullptr, Flip::Horizontal);
    EXPECT_PIXEL(205, 105, Green);
    EXPECT_PIXEL(275, 175, Blue);

    // Turned 90 degrees clockwise: the top-left (red) quadrant goes to the top-right.
    R().Clear(Color::black());
    R().DrawTexture(t, Vector2{100, 100}, Vector2{80, 80}, 90);
    EXPECT_PIXEL(135, 65, Red);
    EXPECT_PIXEL(65, 65, Blue);
}

TEST_F(RendererTest, TextureFromBadPixelsIsEmptyAndDrawsNothing) {
    int errors = Log::ErrorCount();
    Texture bad = Texture::FromPixels(R(), 0, 4, nullptr);
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.Width(), 0);
    EXPECT_EQ(Log::ErrorCount(), errors + 1);
    R().DrawTexture(bad, Rect{0, 0, 50, 50});
    R().DrawTexture(Texture{}, Rect{0, 0, 50, 50});
    EXPECT_EQ(LitPixels({0, 0, 50, 50}), 0);
}

TEST_F(RendererTest, LatinAndJapaneseTextDraw) {
    Rect latin = R().DrawText("Hello, Plume", {10, 10}, 24, Color::white());
    EXPECT_EQ(latin.x, 10);
    EXPECT_GT(latin.width, 60);
    EXPECT_GE(latin.height, 24);
    EXPECT_GT(LitPixels(latin), 50);

    Rect kanji = R().DrawText("日本語のテキスト", {10, 60}, 32, Color::red());
    EXPECT_GT(kanji.width, 32 * 7);
    EXPECT_GT(LitPixels(kanji), 200);
    // Tofu boxes would all look alike; real glyphs of different characters do not.
    R().Clear(Color::black());
    Rect a = R().DrawText("日", {10, 10}, 48, Color::white());
    Rect b = R().DrawText("本", {110, 10}, 48, Color::white());
    int diff = 0;
    Screenshot::Surface s = Screenshot::Capture(display);
    for (int y = 0; y < int(a.height); ++y) {
        for (int x = 0; x < int(std::min(a.width, b.width)); ++x) {
            Color32 pa = Screenshot::PixelAt(s.get(), int(a.x) + x, int(a.y) + y);
            Color32 pb = Screenshot::PixelAt(s.get(), int(b.x) + x, int(b.y) + y);
            if (std::abs(pa.r - pb.r) > 100) ++diff;
        }
    }
    EXPECT_GT(diff, 100);
}

// Interface text is proportional (narrow letters take less room); bold is the heavier stroke.
TEST_F(RendererTest, TextIsProportionalAndBoldIsHeavier) {
    EXPECT_LT(R().MeasureText("iiiiii", 30).x * 1.5f, R().MeasureText("WWWWWW", 30).x);
    R().DrawText("Plume", {10, 10}, 40, Color::white());
    const int normal = LitPixels({0, 0, 160, 70});
    R().Clear(Color::black());
    R().DrawText("Plume", {10, 10}, 40, Color::white(), TextAnchor::TopLeft, 0, true);
    EXPECT_GT(LitPixels({0, 0, 160, 70}), normal * 1.15);
}

TEST_F(RendererTest, TextColourComesFromTheTint) {
    Rect box = R().DrawText("■■■■", {10, 10}, 40, Color::green());
    // Somewhere inside the solid squares the colour is exactly the one asked for.
    Screenshot::Surface s = Screenshot::Capture(display);
    int exact = 0;
    for (int x = int(box.x); x < int(box.x + box.width); ++x) {
        if (Near(Screenshot::PixelAt(s.get(), x, int(box.center().y)), Green)) ++exact;
    }
    EXPECT_GT(exact, 20);
}

struct AnchorCase {
    TextAnchor anchor;
    float fx, fy;  // where the point sits on the box, 0..1
};

TEST_F(RendererTest, TextAnchorsPlaceTheBoxAroundThePoint) {
    const Vector2 size = R().MeasureText("Anchor", 20);
    ASSERT_GT(size.x, 0);
    for (AnchorCase c : {AnchorCase{TextAnchor::TopLeft, 0, 0}, AnchorCase{TextAnchor::Center, 0.5f, 0.5f},
                         AnchorCase{TextAnchor::BottomRight, 1, 1}, AnchorCase{TextAnchor::Top, 0.5f, 0},
                         AnchorCase{TextAnchor::Left, 0, 0.5f}}) {
        Rect box = R().DrawText("Anchor", {160, 100}, 20, Color::white(), c.anchor);
        EXPECT_EQ(box.size(), size);
        EXPECT_NEAR(box.x + box.width * c.fx, 160, 1) << int(c.anchor);
        EXPECT_NEAR(box.y + box.height * c.fy, 100, 1) << int(c.anchor);
    }
}

TEST_F(RendererTest, WrappingStaysWithinMaxWidthAndNewlinesBreak) {
    const std::string text = "The crane opens, descends, closes its arms and rises again.";
    Vector2 line = R().MeasureText(text, 20);
    Vector2 wrapped = R().MeasureText(text, 20, 150);
    EXPECT_LE(wrapped.x, 150);
    EXPECT_GE(wrapped.y, line.y * 3);
    Vector2 twoLines = R().MeasureText("one\ntwo", 20);
    EXPECT_GT(twoLines.y, line.y * 1.5f);
    Rect drawn = R().DrawText(text, {10, 10}, 20, Color::white(), TextAnchor::TopLeft, 150);
    EXPECT_EQ(drawn.size(), wrapped);
    EXPECT_EQ(R().MeasureText("", 20), Vector2{});
    EXPECT_EQ(R().DrawText("", {10, 10}, 20, Color::white()), Rect{});
}

TEST_F(RendererTest, TextCacheReusesAndEvictsLeastRecentlyUsed) {
    display.Close();
    DisplaySettings s;
    s.headless = true;
    s.renderWidth = 320;
    s.renderHeight = 200;
    s.renderer.textCacheEntries = 2;
    ASSERT_TRUE(display.Open(s));
    for (int frame = 0; frame < 3; ++frame) R().DrawText("a", {0, 0}, 20, Color::white());
    EXPECT_EQ(R().Texts().Count(), 1u);
    R().DrawText("b", {0, 0}, 20, Color::red());
    R().DrawText("a", {0, 0}, 20, Color::green());  // a is now the most recent
    R().DrawText("c", {0, 0}, 20, Color::white());  // evicts b
    EXPECT_EQ(R().Texts().Count(), 2u);
    EXPECT_NE(R().Texts().Find({"a", 20, 0, 0}), nullptr);
    EXPECT_EQ(R().Texts().Find({"b", 20, 0, 0}), nullptr);
    EXPECT_NE(R().Texts().Find({"c", 20, 0, 0}), nullptr);
}

// A missing or damaged font is an error naming the file, once; text then draws nothing.
TEST_F(RendererTest, MissingOrDamagedFontIsReportedOnceByNameAndTextDrawsNothing) {
    auto fonts = DamagedFonts();
    fonts.push_back({"missing", ""});
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.name);
        display.Close();
        DisplaySettings s;
        s.headless = true;
        s.renderer.fontPath = TempPath(font.name + ".ttf");
        if (font.name != "missing") std::ofstream(s.renderer.fontPath, std::ios::binary) << font.bytes;
        ASSERT_TRUE(display.Open(s));
        std::vector<std::string> lines;
        int id = Log::AddListener([&](LogLevel level, std::string_view m) {
            if (level == LogLevel::Error) lines.emplace_back(m);
        });
        EXPECT_EQ(R().DrawText("x", {0, 0}, 20, Color::white()), Rect{});
        EXPECT_EQ(R().MeasureText("y", 30), Vector2{});
        Log::RemoveListener(id);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Font: cannot use '" + s.renderer.fontPath + "': ", 0), 0u) << lines[0];
    }
}

}  // namespace
}  // namespace Engine::Gfx
