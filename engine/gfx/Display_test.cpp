/*
 * Checks the display both headless and with a window by drawing known colours, capturing the
 * target and reading single pixels back. The headless tests cover exact sizes, refused sizes and
 * resizing under live textures; the window test covers letterboxing and pointer mapping. The last
 * two tests change SDL_VIDEODRIVER for the whole process, so they put it back before checking any
 * result.
 */
#include "engine/gfx/Display.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <string>

#include "engine/gfx/GfxTestFixture.h"

namespace Engine::Gfx {
namespace {

using DisplayTest = GfxTest;

struct SizeCase {
    int w, h;
};

TEST_F(DisplayTest, HeadlessTargetsHaveExactlyTheRenderSize) {
    // Includes an odd height and the smallest size allowed, 1x1, where the corner pixel is the
    // whole target.
    for (SizeCase c : {SizeCase{1334, 750}, SizeCase{2532, 1170}, SizeCase{1920, 887}, SizeCase{1, 1}}) {
        Display d;
        DisplaySettings s;
        s.headless = true;
        s.renderWidth = c.w;
        s.renderHeight = c.h;
        ASSERT_TRUE(d.Open(s)) << d.Error();
        EXPECT_TRUE(d.IsHeadless());
        EXPECT_EQ(d.SdlWindow(), nullptr);
        EXPECT_EQ(d.RendererName(), "software");
        d.GetRenderer().Clear(Color::black());
        // Fills just the last pixel, (1333, 749) for the first size, so a target one pixel too
        // small would lose it.
        d.GetRenderer().FillRect({float(c.w - 1), float(c.h - 1), 1, 1}, Color::red());
        d.Present();
        Screenshot::Surface shot = Screenshot::Capture(d);
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->w, c.w);
        EXPECT_EQ(shot->h, c.h);
        // The bottom-right pixel is inside the target, not clipped by a smaller backing surface.
        EXPECT_TRUE(Near(Screenshot::PixelAt(shot.get(), c.w - 1, c.h - 1), Color32{255, 0, 0, 255}));
        // With no window there is nothing to scale.
        EXPECT_EQ(d.WindowToRender(12, 34), (Vector2{12, 34}));
        // The handler must not run even once without a window.
        int events = 0;
        d.PollEvents([&](const SDL_Event&) { ++events; });
        EXPECT_EQ(events, 0);
    }
}

TEST_F(DisplayTest, BadRenderSizesAreRefusedWithAReason) {
    // Each case breaks one bound: a zero width, a negative height, and a width of 8193, one over
    // the limit.
    for (SizeCase c : {SizeCase{0, 100}, SizeCase{100, -5}, SizeCase{Display::MaxRenderSize + 1, 10}}) {
        Display d;
        DisplaySettings s;
        s.headless = true;
        s.renderWidth = c.w;
        s.renderHeight = c.h;
        EXPECT_FALSE(d.Open(s));
        EXPECT_FALSE(d.IsOpen());
        // The reason must survive the cleanup that a failed Open performs.
        EXPECT_NE(d.Error().find("render size"), std::string::npos) << d.Error();
    }
}

TEST_F(DisplayTest, SetRenderSizeReplacesTheTargetAndKeepsTextures) {
    const uint8_t px[] = {0, 255, 0, 255};
    // Made before the resize and drawn after it, which works only if the SDL renderer that owns
    // the texture is kept while the target is replaced.
    Texture t = Texture::FromPixels(R(), 1, 1, px);
    ASSERT_TRUE(display.SetRenderSize(2532, 1170)) << display.Error();
    EXPECT_EQ(display.RenderWidth(), 2532);
    EXPECT_EQ(display.RenderHeight(), 1170);
    R().Clear(Color::black());
    R().DrawTexture(t, Rect{2500, 1150, 10, 10});
    R().DrawText("resized", {2400, 1100}, 20, Color::white());
    Screenshot::Surface shot = Screenshot::Capture(display);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->w, 2532);
    EXPECT_EQ(shot->h, 1170);
    // The middle of the 10x10 square drawn at (2500, 1150).
    EXPECT_TRUE(Near(Screenshot::PixelAt(shot.get(), 2505, 1155), Color32{0, 255, 0, 255}));

    // A refused size keeps the current target.
    EXPECT_FALSE(display.SetRenderSize(0, 10));
    EXPECT_FALSE(display.Error().empty());
    EXPECT_EQ(display.RenderWidth(), 2532);
    // A refused size must not stop a later valid one from being accepted.
    EXPECT_TRUE(display.SetRenderSize(1920, 887));
    EXPECT_EQ(Screenshot::Capture(display)->w, 1920);
}

TEST_F(DisplayTest, WindowLetterboxesTheTargetAndMapsPointerPositions) {
    // The dummy video driver gives a window without a screen: enough to test the window path.
    Display d;
    DisplaySettings s;
    s.renderWidth = 2532;
    s.renderHeight = 1170;
    s.title = "Plume test";
    ASSERT_TRUE(d.Open(s)) << d.Error();
    ASSERT_NE(d.SdlWindow(), nullptr);
    EXPECT_FALSE(d.IsHeadless());
    int ww = 0, wh = 0;
    SDL_GetWindowSize(d.SdlWindow(), &ww, &wh);
    SDL_Rect desk{};
    SDL_GetDisplayUsableBounds(0, &desk);
    // Fits the desktop, keeps the aspect.
    EXPECT_LE(ww, desk.w);
    EXPECT_LE(wh, desk.h);
    // The window's sides are rounded to whole pixels, so its aspect can only be close to 2.164.
    EXPECT_NEAR(float(ww) / wh, 2532.0f / 1170, 0.01f);

    // A taller window: bars above and below, the target centred.
    SDL_SetWindowSize(d.SdlWindow(), 1000, 1000);
    Rect shown = d.PresentRect();
    EXPECT_NEAR(shown.width, 1000, 0.5f);
    // The width limits the scale here: 1000/2532 gives a height of about 462, leaving about 269
    // above and below.
    EXPECT_NEAR(shown.height, 1000 * 1170.0f / 2532, 0.5f);
    EXPECT_NEAR(shown.y, (1000 - shown.height) / 2, 0.5f);
    Vector2 topLeft = d.WindowToRender(shown.x, shown.y);
    Vector2 middle = d.WindowToRender(500, 500);
    EXPECT_NEAR(topLeft.x, 0, 0.01f);
    EXPECT_NEAR(topLeft.y, 0, 0.01f);
    // The window's centre maps to the target's centre, half of 2532x1170.
    EXPECT_NEAR(middle.x, 1266, 0.5f);
    EXPECT_NEAR(middle.y, 585, 0.5f);
    // Here y is about (5 - 269) * 2.532, or -668: positions on the bars are not clamped to the
    // target.
    EXPECT_LT(d.WindowToRender(500, 5).y, 0);  // on the bar

    // Drawing goes to the target at full size, also after the frame has been shown.
    d.GetRenderer().Clear(Color::blue());
    d.GetRenderer().FillRect({2000, 1000, 100, 100}, Color::red());
    // Present binds the window for a while, so the capture below also shows that the target was
    // bound again and still holds the frame at full size.
    d.Present();
    d.PollEvents([](const SDL_Event&) {});
    Screenshot::Surface shot = Screenshot::Capture(d);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->w, 2532);
    EXPECT_TRUE(Near(Screenshot::PixelAt(shot.get(), 2050, 1050), Color32{255, 0, 0, 255}));
    EXPECT_TRUE(Near(Screenshot::PixelAt(shot.get(), 10, 10), Color32{0, 0, 255, 255}));
}

TEST_F(DisplayTest, NoDisplayFailsWithAClearMessage) {
    // Copied into a string because the pointer from getenv may not stay valid once setenv changes
    // the variable.
    const char* old = std::getenv("SDL_VIDEODRIVER");
    std::string saved = old ? old : "";
    ::setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
    Display d;
    DisplaySettings s;
    // The default settings ask for a window, so this has to start the video driver named above.
    bool opened = d.Open(s);
    // Restored before the expectations, so a failed one cannot leave later tests with the bogus
    // driver. A variable that was unset is removed again, not set to empty.
    if (old)
        ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(opened);
    EXPECT_FALSE(d.IsOpen());
    EXPECT_NE(d.Error().find("no display"), std::string::npos) << d.Error();
    // Headless needs no display at all.
    ::setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
    s.headless = true;
    // Reuses the object whose Open has just failed, which also shows that a failure leaves it
    // ready for another try.
    opened = d.Open(s);
    if (old)
        ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(opened) << d.Error();
}

TEST_F(DisplayTest, NoDisplayIsNotMistakenForAnInvisibleWindow) {
    // Only meaningful where no display exists (as under ctest on a server); SDL would otherwise
    // fall back to its offscreen driver and "succeed".
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display exists";
    const char* old = std::getenv("SDL_VIDEODRIVER");
    std::string saved = old ? old : "";
    ::unsetenv("SDL_VIDEODRIVER");
    Display d;
    // With no driver requested, an invisible one picked by SDL must count as having no display.
    bool opened = d.Open(DisplaySettings{});
    // If the variable was unset before the test, it already is again.
    if (old) ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    EXPECT_FALSE(opened);
    EXPECT_NE(d.Error().find("no display"), std::string::npos) << d.Error();
}

}  // namespace
}  // namespace Engine::Gfx
