#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "sdk/ads/AdMediation.h"

namespace Sdk::Ads {

// How the house-ad stand-in behaves; tests and --ad-fill set it.
struct HouseAdSettings {
    // Seconds of unscaled time from a load request to its outcome.
    double loadDelay = 0.5;
    // Chance that a load fills, 0 to 1 (0: every load fails, 1: every load fills).
    float fillRate = 1;
    // Seconds an interstitial shows before its close control appears.
    double closeDelay = 1.0;
    // Length of the rewarded video's countdown, in seconds.
    double rewardSeconds = 3.0;
    // Seconds before the SDK tries again to make a rewarded video available after a failed fill.
    double rewardRetryDelay = 5.0;
    // Seeds the fill decisions, so runs repeat.
    uint64_t seed = 1;
};

enum class Overlay { None, Interstitial, Reward, Landing };

// The ad-mediation stand-in: serves house ads (a banner strip at the bottom, a full-screen
// interstitial with a close control, a rewarded video with a countdown, a landing page for banner
// clicks). Outcomes arrive as events in later frames, timed by unscaled time; taps arrive through
// the engine's touches. This is the state machine only: what it shows is drawn by the painter set
// with SetPainter (sdk/ads/view draws with the immediate-mode GUI). Main thread only.
class HouseAdMediation final : public IAdMediation {
public:
    // Draws what a mediation shows, in the GUI phase. Null (the default): nothing is drawn.
    using Painter = void (*)(const HouseAdMediation&);
    static void SetPainter(Painter painter);

    HouseAdMediation();
    ~HouseAdMediation() override;

    // The stand-in in use, or null when a binding replaced it.
    static HouseAdMediation* Current();

    HouseAdSettings settings;
    // The next `count` show calls (interstitial or rewarded) fail with a show-failed event.
    void FailNextShows(int count) { failShows = count; }

    AdEvents& Events() override { return events; }
    void SetClientSideCallbacks(bool enabled) override { clientSideCallbacks = enabled; }
    void Init(const std::string& appKey) override;
    void ShouldTrackNetworkState(bool track) override { trackNetworkState = track; }
    void ValidateIntegration() override;
    bool IsRewardedVideoAvailable() override { return rewardAvailable && overlay != Overlay::Reward; }
    void ShowRewardedVideo() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override { return interstitial == AdState::Ready; }
    void ShowInterstitial() override;
    void LoadBanner(BannerSize size, BannerPosition position) override;
    void DisplayBanner() override;
    void HideBanner() override;
    void DestroyBanner() override;
    void OnApplicationPause(bool isPaused) override { paused = isPaused; }

    // What is on screen, for the bot, the game's input and tests.
    const std::string& AppKey() const { return appKey; }
    bool IsInitialized() const { return initialized; }
    bool IsPaused() const { return paused; }
    Overlay CurrentOverlay() const { return overlay; }
    // A full-screen ad is up: the game must ignore touches.
    bool BlocksInput() const { return overlay != Overlay::None; }
    bool IsBannerVisible() const { return banner == AdState::Ready && bannerVisible; }
    bool IsCloseControlShown() const;
    // The rewarded video has paid out (its countdown is over).
    bool IsRewardPaid() const { return rewardPaid; }
    // Screen pixels, origin bottom-left (the coordinates of touches).
    Engine::Rect CloseControlRect() const;
    Engine::Rect BannerRect() const;
    // The button of a full-screen ad ("Play now", "Open store").
    Engine::Rect CallToActionRect() const;
    // Seconds left of the rewarded countdown (0 when none runs).
    double RewardSecondsLeft() const;
    int LoadRequestCount(const char* format) const;

    // A tap (press and release) at a screen point, as the touch handling sees it.
    void Tap(Engine::Vector2 point);
    // Runs the outcomes that are due; called once per frame by the frame hook.
    void Tick();
    // Hands what is visible to the painter; called in the GUI phase.
    void Draw() const;

private:
    enum class AdState { None, Loading, Ready, Showing };
    struct Pending {
        double due;
        uint64_t run;
        std::function<void()> work;
    };
    void After(double seconds, std::function<void()> work);
    bool Fill();
    void EnsureHooks();
    void LoadReward();
    void CloseOverlay();
    void HandleTouches();
    double Now() const;

    AdEvents events;
    std::string appKey;
    bool initialized = false;
    bool clientSideCallbacks = false;
    bool trackNetworkState = false;
    bool paused = false;
    int failShows = 0;

    AdState interstitial = AdState::None;
    AdState banner = AdState::None;
    bool bannerVisible = false;
    bool rewardAvailable = false;
    bool rewardLoading = false;
    bool rewardPaid = false;
    Overlay overlay = Overlay::None;
    double overlayShownAt = 0;
    int interstitialLoads = 0, bannerLoads = 0, rewardLoads = 0;
    // Banner loads answered after the latest request only: a destroyed banner's outcome is dropped.
    uint64_t bannerTicket = 0;

    std::vector<Pending> pending;
    std::mt19937_64 rng;
    uint64_t seededWith = 0;
    uint64_t hookRun = 0;
    std::vector<int> hookIds;
};

}  // namespace Sdk::Ads
