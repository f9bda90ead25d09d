/*
 * Pins the built-in device table: its printed form, its lookup by name and the limits that its
 * values must keep.
 */
#include "engine/platform/DeviceProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace Engine {
namespace {

TEST(DeviceProfileTest, ListLinesMatchTheCommandLineContract) {
    std::vector<std::string> lines;
    for (const auto& p : DeviceProfile::All()) lines.push_back(p.ListLine());
    const std::vector<std::string> expected{
        R"x(desktop 1334x750 safe=0,0,1334,750 platform=LinuxEditor gpu="llvmpipe (LLVM 15.0.6, 256 bits)")x",
        R"x(phone 1920x1080 safe=0,0,1920,1080 platform=Android gpu="Adreno (TM) 640")x",
        R"x(phone-notch 2532x1170 safe=141,63,2250,1107 platform=IPhonePlayer gpu="Apple A14 GPU")x",
        R"x(tablet 2048x1536 safe=0,0,2048,1536 platform=Android gpu="Mali-G72 MP3")x",
        R"x(wide 2400x1080 safe=0,0,2400,1080 platform=Android gpu="PowerVR Rogue GE8320")x",
    };
    // Text and order are both compared, so adding, moving or editing a profile means changing the
    // expected lines too.
    EXPECT_EQ(lines, expected);
}

TEST(DeviceProfileTest, FindAndDefault) {
    EXPECT_EQ(DeviceProfile::Default().name, "desktop");
    ASSERT_NE(DeviceProfile::Find("phone-notch"), nullptr);
    EXPECT_EQ(DeviceProfile::Find("phone-notch")->model, "iPhone13,2");
    // Lookup is case-sensitive, and neither an empty name nor the word list picks a profile.
    EXPECT_EQ(DeviceProfile::Find("Phone"), nullptr);
    EXPECT_EQ(DeviceProfile::Find(""), nullptr);
    EXPECT_EQ(DeviceProfile::Find("list"), nullptr);
}

// Every GPU name carries a model number as its first digit run, which the performance check reads.
TEST(DeviceProfileTest, EveryProfileHasIdentityAndAGpuModelNumber) {
    for (const auto& p : DeviceProfile::All()) {
        // Adds the profile's name to a failure message, since the checks are the same for each
        // one.
        SCOPED_TRACE(p.name);
        EXPECT_FALSE(p.model.empty());
        // The parameter is unsigned char because isdigit is undefined for negative values.
        EXPECT_TRUE(std::any_of(p.gpu.begin(), p.gpu.end(), [](unsigned char c) { return std::isdigit(c); }));
        EXPECT_GT(p.dpi, 0);
        EXPECT_GE(p.safeArea.x, 0);
        // The safe area may touch the screen's edge but not pass it: for phone-notch, 141 + 2250 =
        // 2391 of 2532 across and 63 + 1107 = 1170 of 1170 up.
        EXPECT_LE(p.safeArea.xMax(), p.width);
        EXPECT_LE(p.safeArea.yMax(), p.height);
    }
}

}  // namespace
}  // namespace Engine
