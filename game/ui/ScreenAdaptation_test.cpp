/*
 * Checks how the UI follows the screen: the safe-area fit, the banner strip, the safe-area panel,
 * the version label and the flashing text. The fixture boots a harness with MainGameUi, and each
 * test builds its own objects, sets the state under test and compares the outcome with worked-out
 * numbers. Screen tests install a made-up device profile before calling the code, because the
 * layout is computed from the screen's current values. Tests that depend on frames advance them
 * through the harness's Step.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/BannerAreaCanvas.h"
#include "game/ui/BuildVersionText.h"
#include "game/ui/FlashingText.h"
#include "game/ui/SafeAreaRevision.h"
#include "game/ui/UiTestSupport.h"
#include "lib/foundation/config/BasicConfig.h"
#include "sdk/safearea/SafeAreaCanvas.h"

using namespace Plume;
using Engine::Rect;
using Engine::Vector2;

namespace {
// Profiles made up for a test live as long as the run, as Screen::Apply needs.
const Engine::DeviceProfile& Profile(int w, int h, Rect safe,
                                     Engine::RuntimePlatform platform = Engine::RuntimePlatform::Android) {
    // A deque keeps references to its elements valid when more are added at the end, so profiles
    // returned earlier survive later calls; a vector could move them.
    static std::deque<Engine::DeviceProfile> made;
    Engine::DeviceProfile p;
    p.name = "test";
    p.width = w;
    p.height = h;
    p.safeArea = safe;
    p.platform = platform;
    made.push_back(p);
    return made.back();
}

class ScreenAdaptationTest : public Testing::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A fatal assertion here makes the test fail without running its body on a harness that
        // did not boot.
        ASSERT_TRUE(h.Boot("MainGameUi"));
    }
    SafeAreaRevision* MakeRevision() {
        auto* go = Engine::GameObject::Create("Panel");
        // The rectangle is added first because Apply looks it up on the same object and returns
        // without doing anything when there is none.
        go->AddComponent<Engine::UI::RectTransform>();
        return go->AddComponent<SafeAreaRevision>();
    }
};

// The layout a case should end with: anchors, pivot, size and the uniform scale.
struct Expect {
    Vector2 amin, amax, pivot, size;
    float scale;
};

void Check(SafeAreaRevision* r, const Expect& e) {
    auto* rt = r->GetComponent<Engine::UI::RectTransform>();
    EXPECT_NEAR(rt->anchorMin.x, e.amin.x, 1e-4);
    EXPECT_NEAR(rt->anchorMin.y, e.amin.y, 1e-4);
    EXPECT_NEAR(rt->anchorMax.x, e.amax.x, 1e-4);
    EXPECT_NEAR(rt->anchorMax.y, e.amax.y, 1e-4);
    EXPECT_NEAR(rt->pivot.x, e.pivot.x, 1e-4);
    EXPECT_NEAR(rt->pivot.y, e.pivot.y, 1e-4);
    // Sizes run to hundreds of units, so they get a wider tolerance than anchors and scale, which
    // lie near 0 to 1.
    EXPECT_NEAR(rt->sizeDelta.x, e.size.x, 1e-2);
    EXPECT_NEAR(rt->sizeDelta.y, e.size.y, 1e-2);
    // One axis is enough here, since the code under test sets the same scale on all three.
    EXPECT_NEAR(r->transform()->localScale().x, e.scale, 1e-4);
}
}  // namespace

TEST_F(ScreenAdaptationTest, SafeAreaRevisionFitsScreensAndLimits) {
    // The values a new rectangle starts with. Cases that change just some properties expect these
    // for the rest, such as the 100 by 100 size in the notch case without fit.
    const Expect untouched{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, 1};
    const Expect letterbox{{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 750}, 1};
    // Past the widest allowed aspect the panel stops growing and stays centred at 1624 by 750.
    const Expect limited{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1624, 750}, 1};
    struct Case {
        const char* name;
        int w, h;
        Rect safe;
        SafeAreaRevisionType type;
        bool fit;
        Expect e;
    };
    // The notch profile has a safe height of 1107 on 1170, so the scale is 0.9462.
    const float h2 = 1107.0f / 1170;
    // The side margin for that notch: (0.9462 - 0.8886) / 2 = 0.0288, computed the way Apply does
    // it.
    const float m = (h2 - 2250.0f / 2532) * 0.5f;
    // Pairs of cases sit on either side of each limit: 1334 and 1333 wide for the letterbox, 1624
    // and 1650 wide for the maximum, all at height 750. In the anchor case the edges are 141 +
    // 2250 = 2391 and 63 + 1107 = 1170, so the top anchor is exactly 1.
    const Case cases[] = {
        {"whole safe area, ideal aspect",
         1334,
         750,
         {0, 0, 1334, 750},
         SafeAreaRevisionType::Scale,
         false,
         untouched},
        {"just below the ideal aspect",
         1333,
         750,
         {0, 0, 1333, 750},
         SafeAreaRevisionType::Scale,
         false,
         letterbox},
        {"tablet letterboxed", 2048, 1536, {0, 0, 2048, 1536}, SafeAreaRevisionType::Scale, false, letterbox},
        {"max aspect is not limited",
         1624,
         750,
         {0, 0, 1624, 750},
         SafeAreaRevisionType::Scale,
         false,
         untouched},
        {"aspect 2.2 is limited", 1650, 750, {0, 0, 1650, 750}, SafeAreaRevisionType::Scale, false, limited},
        {"notch, scale",
         2532,
         1170,
         {141, 63, 2250, 1107},
         SafeAreaRevisionType::Scale,
         false,
         {{m, 0}, {1 - m, 1}, {0.5f, 1}, {100, 100}, h2}},
        {"notch, scale to fit",
         2532,
         1170,
         {141, 63, 2250, 1107},
         SafeAreaRevisionType::Scale,
         true,
         {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {750.0f / 1170 * 2532 / h2, 750 / h2}, h2}},
        {"safe area past the screen is cut to it",
         1334,
         750,
         {-50, -40, 1434, 830},
         SafeAreaRevisionType::Scale,
         false,
         untouched},
        {"empty safe area is the screen",
         1334,
         750,
         {600, 300, 0, 0},
         SafeAreaRevisionType::Scale,
         false,
         untouched},
        {"notch, anchors",
         2532,
         1170,
         {141, 63, 2250, 1107},
         SafeAreaRevisionType::Anchor,
         false,
         {{141.0f / 2532, 63.0f / 1170}, {2391.0f / 2532, 1.0f}, {0.5f, 0.5f}, {100, 100}, 1}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to failure messages; the expectations sit in a shared helper and
        // would not tell which row failed.
        SCOPED_TRACE(c.name);
        Engine::Screen::Apply(Profile(c.w, c.h, c.safe));
        // A new panel per case, so that anchors or a scale left by the previous row cannot reach
        // this one.
        SafeAreaRevision* r = MakeRevision();
        r->revisionType = c.type;
        r->isFit = c.fit;
        // Called directly, so the check does not depend on a frame having run Start.
        r->Apply();
        Check(r, c.e);
    }
    // Letterboxing can be turned off: then a narrow screen is left as it is.
    Engine::Screen::Apply(Profile(2048, 1536, {0, 0, 2048, 1536}));
    SafeAreaRevision* r = MakeRevision();
    // The same 4:3 screen is letterboxed in the table above, so the flag alone accounts for the
    // different result.
    r->isLetterBox = false;
    r->Apply();
    Check(r, untouched);
}

TEST_F(ScreenAdaptationTest, TheBannerStripAddsTheInsetOnIPhonesAndPicksTheMatch) {
    struct Case {
        int w, h;
        Rect safe;
        Engine::RuntimePlatform platform;
        int strip;
        float match;
    };
    // The strip is 160 plus the bottom inset: 160 + 34 = 194 on the phones with an inset and 160 +
    // 20 = 180 in the editor row. The match is 0 just for the portrait screen whose height /
    // width, 2.165, exceeds 1.7787; the landscape and squarer screens get 1.
    const Case cases[] = {
        {1920, 1080, {0, 0, 1920, 1080}, Engine::RuntimePlatform::Android, 160, 1},
        {2436, 1125, {44, 34, 2348, 1091}, Engine::RuntimePlatform::IPhonePlayer, 194, 1},
        {1080, 1920, {0, 0, 1080, 1920}, Engine::RuntimePlatform::Android, 160, 1},  // 1.7778 < 1.7787
        {1536, 2048, {0, 0, 1536, 2048}, Engine::RuntimePlatform::Android, 160, 1},
        {1125, 2436, {0, 34, 1125, 2368}, Engine::RuntimePlatform::IPhonePlayer, 194, 0},  // 2.165
        {1334, 750, {0, 20, 1334, 730}, Engine::RuntimePlatform::LinuxEditor, 180, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Engine::Screen::Apply(Profile(c.w, c.h, c.safe, c.platform));
        auto* go = Engine::GameObject::Create("BannerCanvas");
        auto* scaler = go->AddComponent<Engine::UI::CanvasScaler>();
        // Starts at a value that is neither expected result, so a scaler left unchanged fails the
        // check.
        scaler->matchWidthOrHeight = 0.5f;
        go->AddComponent<Engine::UI::Canvas>();
        auto* strip = Engine::GameObject::Create("Strip");
        strip->transform()->SetParent(go->transform(), false);
        auto* rt = strip->AddComponent<Engine::UI::RectTransform>();
        // A height of 1 differs from the expected strips, which shows that Apply wrote it; the
        // width of 0 must come through unchanged.
        rt->sizeDelta = {0, 1};
        auto* banner = go->AddComponent<BannerAreaCanvas>();  // wakes now, with no strip set yet
        banner->bannerAreaImageTr = rt;
        // Applied again by hand, because the strip was assigned after the component woke.
        banner->Apply();
        EXPECT_EQ(rt->sizeDelta.y, c.strip);
        EXPECT_EQ(rt->sizeDelta.x, 0) << "the width is kept";
        EXPECT_EQ(scaler->matchWidthOrHeight, c.match);
    }
}

TEST_F(ScreenAdaptationTest, TheSafeAreaPanelKeepsToTheScreen) {
    struct Case {
        Rect safe;
        Rect anchors;  // min x, min y, max x, max y
    };
    const Case cases[] = {
        {{0, 0, 1000, 500}, {0, 0, 1, 1}},      {{100, 50, 800, 400}, {0.1f, 0.1f, 0.9f, 0.9f}},
        {{-100, -50, 1300, 700}, {0, 0, 1, 1}},  // reaching outside: cut to the screen
        {{200, 100, 0, 0}, {0, 0, 1, 1}},        // empty: the whole screen
        {{900, 0, 500, 500}, {0.9f, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        // The result carries the maxima in width and height. For {100, 50, 800, 400} on 1000 by
        // 500 they are 900 / 1000 and 450 / 500, both 0.9.
        Rect a = Sdk::SafeAreaCanvas::AnchorsFor(c.safe, 1000, 500, true, true);
        EXPECT_NEAR(a.x, c.anchors.x, 1e-5) << c.safe.x;
        EXPECT_NEAR(a.y, c.anchors.y, 1e-5);
        EXPECT_NEAR(a.width, c.anchors.width, 1e-5);
        EXPECT_NEAR(a.height, c.anchors.height, 1e-5);
    }
    // With the last flag off the vertical axis ignores the inset and spans 0 to 1.
    Rect onlyX = Sdk::SafeAreaCanvas::AnchorsFor({100, 50, 800, 400}, 1000, 500, true, false);
    EXPECT_EQ(onlyX.y, 0);
    EXPECT_EQ(onlyX.height, 1);
    // On a live panel, a changed safe area is followed.
    Engine::Screen::Apply(Profile(1000, 500, {0, 0, 1000, 500}));
    auto* go = Engine::GameObject::Create("Panel");
    auto* rt = go->AddComponent<Engine::UI::RectTransform>();
    go->AddComponent<Sdk::SafeAreaCanvas>();
    h.Step(2);
    // Confirms the full-screen starting point, so the 0.1 checked below must come from the new
    // profile.
    EXPECT_EQ(rt->anchorMin.x, 0);
    // An inset of 100 on each side of a 1000 wide screen should move the anchors to 0.1 and 0.9.
    Engine::Screen::Apply(Profile(1000, 500, {100, 0, 800, 500}));
    h.Step();
    EXPECT_NEAR(rt->anchorMin.x, 0.1f, 1e-5);
    EXPECT_NEAR(rt->anchorMax.x, 0.9f, 1e-5);
}

TEST_F(ScreenAdaptationTest, TheVersionLabelShowsInDebugBuildsOnly) {
    EXPECT_EQ(BuildVersionText::VersionString("1.2.0", "57"), "Ver.1.2.0(#57)");
    for (bool debug : {true, false}) {
        // Set before the label is created, so the component sees the chosen mode from its first
        // frame.
        Zelk::BasicConfig::SetDebugModeOverride(debug);
        auto* go = Engine::GameObject::Create("Version");
        auto* label = go->AddComponent<Engine::UI::Text>();
        go->AddComponent<BuildVersionText>();
        // The reference turns false once its object is destroyed, so it can be tested afterwards
        // where a raw pointer could not.
        Engine::Ref<Engine::GameObject> ref(go);
        h.Step(2);
        if (debug) {
            // The app's version and the build number of the shipped configuration, exactly.
            std::ifstream in(Engine::Testing::EngineHarness::ShippedAssets() +
                             "/resources/Zelk.Basic.Config.json");
            // With exceptions turned off, a missing or broken file gives a discarded value, which
            // the next assertion reports as a failure.
            const auto shipped = nlohmann::json::parse(in, nullptr, false);
            ASSERT_TRUE(shipped.is_object());
            // A missing key falls back to an empty string, which the next line rejects, so the
            // label is never compared with an empty build number.
            const std::string build = shipped["fields"].value("buildNumber", "");
            ASSERT_FALSE(build.empty());
            ASSERT_TRUE(ref);
            EXPECT_EQ(label->text, "Ver." + Engine::Application::version() + "(#" + build + ")");
        } else {
            EXPECT_FALSE(ref) << "release builds drop the label";
        }
    }
    // Clears the override so that the forced mode does not carry over into later tests.
    Zelk::BasicConfig::SetDebugModeOverride(std::nullopt);
}

TEST_F(ScreenAdaptationTest, FlashingTextPulsesBetweenOneAndItsMaximum) {
    auto* go = Engine::GameObject::Create("Flash");
    auto* flash = go->AddComponent<FlashingText>();
    flash->scaleMax = 1.2f;
    flash->time = 1;
    // A quarter of the one-second time per frame makes a phase four frames long, and with scaleMax
    // 1.2 a quarter of the way is 1 + 0.2 x 0.25 = 1.05.
    h.delta = 0.25f;
    std::vector<float> scales;
    // Eleven frames cover a growth, a shrink and the start of the next growth: 4 + 4 + 3.
    for (int i = 0; i < 11; ++i) {
        h.Step();
        scales.push_back(go->transform()->localScale().x);
        EXPECT_EQ(go->transform()->localScale().z, 1);
    }
    // Values below 1 only: the growth shows 0.25, 0.5, 0.75 of the way; the frame that reaches 1
    // ends it without a value and the shrink starts on the next frame, and so on.
    const std::vector<float> expected{1.05f, 1.1f,  1.15f, 1.15f, 1.15f, 1.1f,
                                      1.05f, 1.05f, 1.05f, 1.1f,  1.15f};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(scales[i], expected[i], 1e-4) << i;
}
