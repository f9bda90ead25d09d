/*
 * Checks the render size, safe area and device names against known profiles, and which calls reach
 * the resolution listeners. The fixture starts each test on the default profile and records each
 * announced size in heard, in order, so a test can compare the whole list.
 */
#include "engine/platform/Screen.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/platform/SystemInfo.h"

namespace Engine {
namespace {

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::Reset();
        listener = Screen::resolutionChanged().Add([this](int w, int h) { heard.push_back({w, h}); });
    }
    void TearDown() override {
        // Reset keeps listeners and this one points at the fixture, so it must go before the
        // fixture does.
        Screen::resolutionChanged().Remove(listener);
        Screen::Reset();
    }
    Event<int, int>::Id listener = 0;
    std::vector<std::pair<int, int>> heard;
};

TEST_F(ScreenTest, DefaultIsTheDesktopProfile) {
    EXPECT_EQ(Screen::width(), 1334);
    EXPECT_EQ(Screen::height(), 750);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1334, 750));
    EXPECT_EQ(SystemInfo::graphicsDeviceName(), DeviceProfile::Default().gpu);
}

TEST_F(ScreenTest, ApplyProfileSetsScreenIdentityAndNotifies) {
    Screen::Apply(*DeviceProfile::Find("phone-notch"));
    EXPECT_EQ(Screen::width(), 2532);
    EXPECT_EQ(Screen::height(), 1170);
    EXPECT_EQ(Screen::displayWidth(), 2532);
    EXPECT_EQ(Screen::displayHeight(), 1170);
    EXPECT_EQ(Screen::safeArea(), Rect(141, 63, 2250, 1107));
    EXPECT_EQ(SystemInfo::deviceModel(), "iPhone13,2");
    EXPECT_EQ(SystemInfo::graphicsDeviceName(), "Apple A14 GPU");
    EXPECT_EQ(Screen::dpi(), 460);
    // One Apply gives one event, although it changes size, safe area and names together.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{2532, 1170}}));
}

TEST_F(ScreenTest, SetResolutionScalesTheSafeAreaAndKeepsTheDisplaySize) {
    Screen::Apply(*DeviceProfile::Find("phone-notch"));
    // Drops the event from Apply, so that heard holds only the resizes below.
    heard.clear();
    Screen::SetResolution(1920, 887, true);
    EXPECT_EQ(Screen::currentResolution(), (Resolution{1920, 887, 60}));
    EXPECT_EQ(Screen::displayWidth(), 2532);
    Rect safe = Screen::safeArea();
    // Each axis has its own scale: 1920/2532 for x and width, 887/1170 for y and height.
    EXPECT_FLOAT_EQ(safe.x, 141.0f * 1920 / 2532);
    EXPECT_FLOAT_EQ(safe.y, 63.0f * 887 / 1170);
    EXPECT_FLOAT_EQ(safe.width, 2250.0f * 1920 / 2532);
    EXPECT_FLOAT_EQ(safe.height, 1107.0f * 887 / 1170);
    // 63 * 887 / 1170 is about 47.76, and the cast drops the fraction.
    EXPECT_EQ(static_cast<int>(safe.y), 47);  // the banner strip's truncated bottom inset

    // Round trips never drift: back at full size the safe area is exact again.
    Screen::SetResolution(1000, 333, false);
    Screen::SetResolution(2532, 1170, true);
    EXPECT_EQ(Screen::safeArea(), Rect(141, 63, 2250, 1107));
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{1920, 887}, {1000, 333}, {2532, 1170}}));
}

TEST_F(ScreenTest, SameSizeIsSilentAndBadSizeIsRefused) {
    // The default size again: only the mode changes, so no event is due.
    Screen::SetResolution(1334, 750, false);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(Screen::fullScreen());
    Log::ResetCounts();
    Screen::SetResolution(0, 750, true);
    Screen::SetResolution(100, -1, true);
    // One error for each refused call, the zero width and the negative height.
    EXPECT_EQ(Log::ErrorCount(), 2);
    EXPECT_EQ(Screen::width(), 1334);
    EXPECT_TRUE(heard.empty());
    Log::ResetCounts();
}

}  // namespace
}  // namespace Engine
