// What a player sees of the house ads: a real headless host run, its screenshot read back.
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Runtime.h"
#include "engine/host/Host.h"
#include "game/monetization/MonetizationTestSupport.h"

namespace Plume::Testing {
namespace {

// Channels are widened to int, so the colour checks compare plain numbers.
struct Pixel {
    int r, g, b;
};

// Reads one pixel by converting the whole picture to RGBA32, whose bytes lie in the order r, g, b,
// a whatever format the PNG was loaded in. The row is found through pitch, as rows may be padded.
// The point must lie inside the picture, and the caller still owns `s`.
Pixel At(SDL_Surface* s, int x, int yFromTop) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    const auto* p = static_cast<const uint8_t*>(rgb->pixels) + yFromTop * rgb->pitch + x * 4;
    Pixel out{p[0], p[1], p[2]};
    SDL_FreeSurface(rgb);
    return out;
}

class HouseAdsLookTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("plume-houseads-" + std::to_string(::getpid()));
    void SetUp() override {
        std::filesystem::create_directories(dir / "assets/scenes");
        std::ofstream(dir / "assets/build.json") << R"({"scenes": ["Empty"]})";
        std::ofstream(dir / "assets/scenes/Empty.json") << R"({"objects": []})";
        std::filesystem::create_directories(dir / "assets/resources");
        std::ofstream(dir / "assets/resources/Plume.Ad.Config.json")
            << R"({"type": "Plume.AdNetworkConfig", "fields": {"testAppKey": "t", "appKey": "a"}})";
        Sdk::Ads::SetMediation(nullptr);
        AdNetworkManager::Instance()->ResetForTests();
        // This switch is static and outlives the test, so TearDown turns it back on.
        Engine::Runtime::SetStartupHooksEnabled(false);
    }
    void TearDown() override {
        Engine::Runtime::SetStartupHooksEnabled(true);
        AdNetworkManager::Instance()->ResetForTests();
        Sdk::Ads::SetMediation(nullptr);
        std::filesystem::remove_all(dir);
    }

    // Runs 120 frames; at frame 40 `during` runs; returns the last frame's picture.
    SDL_Surface* Shoot(const std::string& name, std::function<void()> during) {
        Engine::HostOptions options;
        options.headless = true;
        options.frames = 120;
        options.assetsRoot = (dir / "assets").string();
        options.screenshot = (dir / (name + ".png")).string();
        // Counts the Update hook's calls, the first being 1. Both lambdas hold it by reference, so
        // it has to outlive the run.
        int frame = 0;
        const int code = Engine::Host::Run(options, [&] {
            Engine::Runtime::AddFrameHook(Engine::FramePhase::Update, [&] {
                // The banner is shown from the load callback, so it appears only once loading has
                // reported back.
                if (++frame == 2) {
                    AdNetworkManager::Instance()->Initialize();
                    AdNetworkManager::Instance()->LoadBanner(
                        [] { AdNetworkManager::Instance()->ShowBanner(); });
                }
                // From here 80 of the 120 frames remain for what `during` starts to reach the last
                // picture.
                if (frame == 40 && during) during();
            });
        });
        // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value.
        EXPECT_EQ(code, 0);
        // TearDown deletes the folder, so pictures to be looked at later are copied out first.
        if (const char* keep = std::getenv("PLUME_KEEP_SHOTS"))
            std::filesystem::copy_file(options.screenshot, std::string(keep) + "/" + name + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        // The caller frees the surface; it is null if the PNG can't be loaded.
        return IMG_Load(options.screenshot.c_str());
    }
};

TEST_F(HouseAdsLookTest, BannerAtTheBottomInterstitialOverEverything) {
    SDL_Surface* banner = Shoot("banner", nullptr);
    ASSERT_NE(banner, nullptr);
    const int w = banner->w, h = banner->h;
    // Five eighths across and 10 rows above the bottom: in a picture 800 wide, x is 400 + 100 =
    // 500.
    const Pixel strip = At(banner, w / 2 + w / 8, h - 10);  // the banner's gold face, low in the strip
    EXPECT_GT(strip.r, 200);
    EXPECT_GT(strip.g, 180);
    EXPECT_LT(strip.b, 140);
    // The "AD" tag reads at a real text size: its dark box (over the gold) spans well over 8 rows.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(banner, SDL_PIXELFORMAT_RGBA32, 0);
    // Counts the rows among the lowest 100 that hold at least one dark grey pixel right of that
    // same column.
    int tagRows = 0;
    for (int y = h - 100; y < h; ++y) {
        bool tag = false;
        for (int x = w / 2 + w / 8; x < w && !tag; ++x) {
            const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
            // All three channels must sit between about 45 and 90, which the gold fails on red and
            // green.
            tag = p[0] > 50 && p[0] < 90 && p[1] > 45 && p[1] < 90 && p[2] > 45 && p[2] < 90;
        }
        tagRows += tag;
    }
    SDL_FreeSurface(rgba);
    EXPECT_GE(tagRows, 14);
    SDL_FreeSurface(banner);

    // A second full host run within the same test; the banner is loaded again, then the
    // interstitial is asked for at frame 40.
    SDL_Surface* full =
        Shoot("interstitial", [] { AdNetworkManager::Instance()->ShowInterstitial([] {}, [] {}); });
    ASSERT_NE(full, nullptr);
    // Uses the banner picture's w and h, so both runs must give pictures of the same size.
    const Pixel corner = At(full, w - 5, h / 2);  // the ad's dark backdrop where the game was
    EXPECT_LT(corner.r, 60);
    EXPECT_LT(corner.b, 80);
    SDL_FreeSurface(full);
}

}  // namespace
}  // namespace Plume::Testing
