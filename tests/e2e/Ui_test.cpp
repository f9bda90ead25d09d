// The interface on every device profile, as the built game lays it out: the screenshot's size and
// the layout rectangles the game traces (uiLayout), compared per profile.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include "tests/e2e/PlumeProcess.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// A rectangle in pixels, used both for the expected values of a profile and for those read from
// the trace. x and y are its lower left corner, and the tests take a zero width or height to mean
// that the item is not laid out.
struct Box {
    double x, y, w, h;
};

// Expects an array of four numbers in the order x, y, w, h. at() and get() throw on a missing
// element or a wrong type, so a malformed rectangle fails the running test instead of reading as
// zero.
Box ToBox(const json& a) {
    return {a.at(0).get<double>(), a.at(1).get<double>(), a.at(2).get<double>(), a.at(3).get<double>()};
}

using PlumeE2e::PngSize;

struct Profile {
    // Passed to --device as it stands, and also part of the test's folder name and of its name in
    // the test list.
    const char* name;
    int width, height;  // after the game caps the longer side at 1920
    // The order matters: kProfiles fills these by position, so swapping two of them would still
    // compile and compare the wrong rectangles.
    Box safeArea, bannerStrip, playArea, title, levelLabel;
};

// Pixels, origin bottom-left. The scaling rounds, so rectangles match within a few pixels.
const Profile kProfiles[] = {
    {"desktop",
     1334,
     750,
     {0, 0, 1334, 750},
     {0, 0, 1334, 90},
     {134.7, 90, 1064.6, 660},
     {507, 280, 560, 284},
     {20, 642, 290, 84}},
    {"phone",
     1920,
     1080,
     {0, 0, 1920, 1080},
     {0, 0, 1920, 129.5},
     {193.5, 129.5, 1533, 950.5},
     {729.6, 403.2, 806.4, 409},
     {28.8, 924.5, 417.6, 121}},
    {"phone-notch",
     1920,
     887,
     {106.9, 47.8, 1706.2, 839.2},
     {0, 0, 1920, 137.6},
     {369, 154.1, 1182, 732.9},
     {781, 361.1, 626.6, 317.8},
     {126.3, 766.1, 324.5, 94}},
    {"tablet",
     1920,
     1440,
     {0, 0, 1920, 1440},
     {0, 0, 1920, 172.7},
     {0, 172.7, 1920, 1190.4},
     {652.8, 537.6, 1075.2, 545.3},
     {38.4, 1232.6, 556.8, 161.3}},
    {"wide",
     1920,
     863,
     {0, 0, 1920, 863},
     {0, 0, 1920, 103.5},
     {347.5, 103.5, 1225, 759.5},
     {775.9, 322.2, 644.4, 326.8},
     {48.7, 738.7, 333.7, 96.7}},
};

constexpr double Tolerance = 3;

void ExpectNear(const Box& got, const Box& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, Tolerance) << what;
    EXPECT_NEAR(got.y, want.y, Tolerance) << what;
    EXPECT_NEAR(got.w, want.w, Tolerance) << what;
    EXPECT_NEAR(got.h, want.h, Tolerance) << what;
}

// Inside the safe area and above the banner strip (a pixel of slack for rounding).
void ExpectPlayable(const Box& b, const Box& safe, const Box& strip, const char* what) {
    // A fatal assertion in a helper leaves only the helper, so the caller still checks its
    // remaining rectangles.
    ASSERT_GT(b.w, 0) << what << " was not laid out";
    EXPECT_GE(b.x, safe.x - 1) << what;
    EXPECT_LE(b.x + b.w, safe.x + safe.w + 1) << what;
    // The lower limit is the strip's top edge, not the safe area's bottom. On phone-notch the safe
    // area starts at 47.8 but the strip reaches 137.6, so a box has to start at 136.6 or higher.
    EXPECT_GE(b.y, strip.y + strip.h - 1) << what;
    EXPECT_LE(b.y + b.h, safe.y + safe.h + 1) << what;
}

class UiLayoutTest : public ::testing::TestWithParam<Profile> {
protected:
    // The process id and profile name keep test processes that run at the same time out of each
    // other's folders.
    fs::path dir =
        fs::temp_directory_path() / ("plume-ui-e2e-" + std::to_string(::getpid()) + "-" + GetParam().name);
    // Clearing first matters because a leftover folder would bring its saved stage into the run.
    // The folder is then made again since the screenshots are written straight into it.
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};
}  // namespace

TEST_P(UiLayoutTest, TheFirstStageFitsTheSafeAreaAboveTheBanner) {
    const Profile& p = GetParam();
    const std::string png = (dir / "shot.png").string();
    const auto run =
        PlumeE2e::RunPlume("--headless --frames 400 --device " + std::string(p.name) + " --data-dir " +
                           (dir / "data").string() + " --screenshot " + png + " --trace -");
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(PngSize(png), std::make_pair(p.width, p.height));

    json layout;
    // Each match overwrites the one before, so the last layout of the run is the one compared.
    // With no match the value stays null and the assertion below stops the test.
    for (const json& e : run.events)
        if (e.value("event", "") == "uiLayout") layout = e;
    ASSERT_TRUE(layout.is_object()) << "no uiLayout in the trace";
    const Box screen = ToBox(layout["screen"]);
    EXPECT_EQ(screen.w, p.width);
    EXPECT_EQ(screen.h, p.height);
    const Box safe = ToBox(layout["safeArea"]);
    const Box strip = ToBox(layout["bannerStrip"]);
    ExpectNear(safe, p.safeArea, "safe area");
    ExpectNear(strip, p.bannerStrip, "banner strip");
    ExpectNear(ToBox(layout["playArea"]), p.playArea, "play area");
    ExpectNear(ToBox(layout["title"]), p.title, "title");
    ExpectNear(ToBox(layout["levelLabel"]), p.levelLabel, "level label");
    // What the player must see, wherever the stage puts it.
    ExpectPlayable(ToBox(layout["playArea"]), safe, strip, "play area");
    // The stage and the crane have no expected rectangle in the profile, so they are checked only
    // for lying within the limits.
    ExpectPlayable(ToBox(layout["stage"]), safe, strip, "stage");
    ExpectPlayable(ToBox(layout["crane"]), safe, strip, "crane");
    ExpectPlayable(ToBox(layout["title"]), safe, strip, "title");
    ExpectPlayable(ToBox(layout["levelLabel"]), safe, strip, "level label");
}

// Every layout of four autoplayed attempts (title, tutorial, drawing, crane, clear, the interstitial,
// the loading view between them): everything on screen, text and buttons inside the safe area, the
// full-screen layers covering the screen.
TEST_P(UiLayoutTest, EveryLayoutKeepsTheInterfaceOnScreenAndItsTextInTheSafeArea) {
    const Profile& p = GetParam();
    // The run ends after four attempts, with the frame count as an upper limit.
    const auto run =
        PlumeE2e::RunPlume("--headless --autoplay --stages 4 --frames 6000 --device " + std::string(p.name) +
                           " --data-dir " + (dir / "data").string() + " --trace -");
    ASSERT_EQ(run.code, 0);
    const char* texts[] = {"title",       "titleCard",  "tutorialText", "levelLabel",
                           "retryButton", "clearPanel", "clearStage",   "clearProgress",
                           "nextButton",  "missCue",    "versionLabel"};
    const char* layers[] = {"gameOverOverlay", "clearOverlay", "loadingView", "adOverlay"};
    const char* others[] = {"tutorialHand", "banner", "playArea", "stage", "crane"};
    // Collects, over all layouts of the run, the names that had a visible size at least once. The
    // check after the loop needs it, because an item that never appears would otherwise pass
    // unnoticed.
    std::set<std::string> seen;
    int layouts = 0;
    auto shown = [](const Box& b) { return b.w > 0 && b.h > 0; };
    for (const json& e : run.events) {
        if (e.value("event", "") != "uiLayout") continue;
        ++layouts;
        const std::string at = std::string(p.name) + " frame " + std::to_string(e.value("frame", 0)) + " " +
                               e.value("state", "") + ": ";
        const Box screen = ToBox(e["screen"]), safe = ToBox(e["safeArea"]);
        auto inside = [&](const Box& b, const Box& area, const std::string& what) {
            EXPECT_GE(b.x, area.x - 1) << at << what;
            EXPECT_GE(b.y, area.y - 1) << at << what;
            EXPECT_LE(b.x + b.w, area.x + area.w + 1) << at << what;
            EXPECT_LE(b.y + b.h, area.y + area.h + 1) << at << what;
        };
        for (const char* k : texts) {
            // The key has to be there even while the item is hidden. The check must come before
            // e[k], since indexing a const json object with a missing key is undefined.
            ASSERT_TRUE(e.contains(k)) << at << k;
            const Box b = ToBox(e[k]);
            if (!shown(b)) continue;
            seen.insert(k);
            inside(b, safe, k);
        }
        // Popups are not filtered by shown(), so even an empty rectangle has to lie in the safe
        // area; an empty list passes.
        for (const json& popup : e.at("popups")) inside(ToBox(popup), safe, "popup");
        for (const char* k : layers) {
            const Box b = ToBox(e.at(k));
            if (!shown(b)) continue;
            seen.insert(k);
            ExpectNear(b, screen, (at + k).c_str());
        }
        for (const char* k : others) {
            const Box b = ToBox(e.at(k));
            if (!shown(b)) continue;
            seen.insert(k);
            inside(b, screen, k);
        }
    }
    EXPECT_GT(layouts, 10);
    // Items left out of this list, such as missCue and gameOverOverlay, are checked when they
    // appear but need not appear in this run.
    for (const char* k :
         {"title", "titleCard", "tutorialText", "tutorialHand", "levelLabel", "retryButton", "clearPanel",
          "clearStage", "clearProgress", "nextButton", "clearOverlay", "loadingView", "adOverlay", "banner"})
        EXPECT_TRUE(seen.count(k)) << p.name << ": " << k << " never laid out";
}

// The debug build's version label lies on the banner strip: it must be drawn over it, not under.
TEST_P(UiLayoutTest, TheDebugVersionLabelShowsOnTheBannerStrip) {
    const Profile& p = GetParam();
    const std::string shot = (dir / "shot.png").string();
    const auto run =
        PlumeE2e::RunPlume("--headless --debug --frames 90 --device " + std::string(p.name) + " --data-dir " +
                           (dir / "data").string() + " --screenshot " + shot + " --trace -");
    ASSERT_EQ(run.code, 0);
    Box label{0, 0, 0, 0};
    // The last layout is kept because the screenshot shows the last frame.
    for (const json& e : run.events)
        if (e.value("event", "") == "uiLayout") label = ToBox(e.at("versionLabel"));
    ASSERT_GT(label.w, 0) << "no version label laid out in debug mode";
    const auto image = PlumeE2e::PngImage::Load(shot);
    // A picture that could not be loaded has width 0 and stops the test here.
    ASSERT_EQ(image.width, p.width);
    // Light text pixels (the banner beside it is yellow, the strip dark brown).
    int light = 0;
    // Layout rectangles count y from the bottom, picture rows from the top, so the range is
    // flipped. With a height of 750, y 10 and h 30, the rows are 710 to 739.
    for (int y = static_cast<int>(image.height - label.y - label.h); y < image.height - label.y; ++y)
        for (int x = static_cast<int>(label.x); x < label.x + label.w; ++x) {
            const long c = image.At(x, y);
            // All three channels must be bright. The blue limit is what keeps yellow out: 0xF0F0E0
            // counts, while 0xFFD020 has a blue of only 32. At() gives -1 outside the picture,
            // which is skipped.
            if (c >= 0 && (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) > 170 && (c & 0xFF) > 150) ++light;
        }
    EXPECT_GT(light, 40) << p.name;
}

INSTANTIATE_TEST_SUITE_P(Profiles, UiLayoutTest, ::testing::ValuesIn(kProfiles),
                         [](const ::testing::TestParamInfo<Profile>& info) {
                             std::string n = info.param.name;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so phone-notch is listed as phone_notch. Only the copy
                             // changes; --device still gets the hyphen.
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });
