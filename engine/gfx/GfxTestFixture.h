/*
 * Gives each graphics test its own headless display and temporary directory, plus helpers that
 * read back and compare what was drawn. SetUp opens and clears the display before the test body
 * draws through R(); the probes then capture the display and look at its pixels. Colours are
 * compared with a tolerance, and a mismatch is printed as numbers. TearDown closes the display
 * before it removes the directory.
 */
#pragma once
// Shared by this module's tests: a headless display and pixel probes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/FontCache.h"
#include "engine/gfx/Screenshot.h"

namespace Engine::Gfx {

// Each channel is judged on its own, alpha included: at the default tolerance a difference of 4 in
// one channel fails, however close the others are.
inline bool Near(Color32 a, Color32 b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

inline std::string Describe(Color32 c) {
    return fmt::format("({},{},{},{})", c.r, c.g, c.b, c.a);
}

// Font files a disk or a careless copy might leave: empty, noise, and the shipped font cut short
// (that one only when the font is installed).
struct DamagedFont {
    std::string name, bytes;
};
inline std::vector<DamagedFont> DamagedFonts() {
    std::vector<DamagedFont> fonts{{"empty", ""}, {"noise", std::string(3000, '\0')}};
    unsigned x = 12345;
    // The seed is fixed and unsigned overflow wraps, so each run gets the same noise. The shift
    // takes bits 16 to 23, because the low bits of such a generator repeat after short cycles.
    for (char& c : fonts[1].bytes) c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
    std::ifstream in(FontCache::DefaultPath(), std::ios::binary);
    std::string head(40000, '\0');
    // The read succeeds only if all 40000 bytes arrive, so a missing or shorter font adds no
    // entry.
    if (in.read(head.data(), static_cast<std::streamsize>(head.size()))) fonts.push_back({"truncated", head});
    return fonts;
}

// A fresh headless display per test, cleared to black; Pixel() reads what has been drawn so far.
class GfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetInfoToStderr(false);
        DisplaySettings s;
        s.headless = true;
        s.renderWidth = width;
        s.renderHeight = height;
        // A fatal failure here makes GoogleTest skip the test body, so nothing draws on a display
        // that did not open.
        ASSERT_TRUE(display.Open(s)) << display.Error();
        R().Clear(Color::black());
        // The process id keeps test processes running side by side out of each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("engine_gfx_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        display.Close();
        // With an error code remove_all reports a failure instead of throwing, so a leftover
        // directory does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    Renderer& R() { return display.GetRenderer(); }
    Color32 Pixel(int x, int y) {
        Screenshot::Surface s = Screenshot::Capture(display);
        return Screenshot::PixelAt(s.get(), x, y);
    }
    // Pixels of the box that differ from black.
    int LitPixels(const Rect& box) {
        // One capture serves the whole box, where calling Pixel() in the loop would capture again
        // for each pixel.
        Screenshot::Surface s = Screenshot::Capture(display);
        int lit = 0;
        // The far edges are exclusive: a box at x 5 with width 10 covers columns 5 to 14.
        for (int y = int(box.y); y < int(box.y + box.height); ++y) {
            for (int x = int(box.x); x < int(box.x + box.width); ++x) {
                Color32 c = Screenshot::PixelAt(s.get(), x, y);
                if (c.r > 40 || c.g > 40 || c.b > 40) ++lit;
            }
        }
        return lit;
    }
    std::string TempPath(const std::string& name) const { return (dir / name).string(); }

    int width = 320;
    int height = 200;
    Display display;
    std::filesystem::path dir;
};

// Needs Pixel() in scope, so it works inside GfxTest fixtures. `expected` is evaluated again for
// the message when the check fails, so it should have no side effects.
#define EXPECT_PIXEL(x, y, expected)                                                                       \
    do {                                                                                                   \
        ::Engine::Gfx::Color32 got_ = Pixel(x, y);                                                         \
        EXPECT_TRUE(::Engine::Gfx::Near(got_, expected))                                                   \
            << "pixel (" << (x) << "," << (y) << ") is " << ::Engine::Gfx::Describe(got_) << ", expected " \
            << ::Engine::Gfx::Describe(expected);                                                          \
    } while (0)

}  // namespace Engine::Gfx
