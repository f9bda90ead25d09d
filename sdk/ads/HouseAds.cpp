#include "sdk/ads/HouseAds.h"

#include <algorithm>
#include <memory>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"

namespace Sdk::Ads {

namespace {

// Bumped at every engine start, so that work queued in an earlier run (tests) never runs.
uint64_t runGeneration = 1;
const bool resetterRegistered = [] {
    Engine::Runtime::RegisterResetter([] { ++runGeneration; });
    return true;
}();

// Plain and constant-initialized, so it outlives every static that asks for it at exit.
unsigned generation = 0;

// The mediation in use. Its end (also at process exit) counts as a change, so subscribers that
// outlive it know not to touch it.
struct MediationSlot {
    std::unique_ptr<IAdMediation> mediation;
    ~MediationSlot() {
        ++generation;
        mediation.reset();
    }
};

std::unique_ptr<IAdMediation>& Slot() {
    static MediationSlot slot;
    return slot.mediation;
}

bool FullScreenAdShowing() {
    auto* house = dynamic_cast<HouseAdMediation*>(Slot().get());
    return house && house->BlocksInput();
}

constexpr int NoFillCode = 509;
constexpr int ShowFailCode = 520;

float ShortSide() {
    return static_cast<float>(std::min(Engine::Screen::width(), Engine::Screen::height()));
}

HouseAdMediation::Painter painter = nullptr;

}  // namespace

IAdMediation& Mediation() {
    (void)resetterRegistered;
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<HouseAdMediation>();
    return *slot;
}

void SetMediation(std::unique_ptr<IAdMediation> mediation) {
    ++generation;
    Slot() = std::move(mediation);
}

unsigned MediationGeneration() {
    return generation;
}

HouseAdMediation* HouseAdMediation::Current() {
    return dynamic_cast<HouseAdMediation*>(&Mediation());
}

// While a full-screen ad is up, the game's input layers read no touches; the ad reads them raw.
// The capture asks whichever mediation is current, so replacing one never drops it.
HouseAdMediation::HouseAdMediation() {
    Engine::Input::SetCapture(&FullScreenAdShowing);
}

HouseAdMediation::~HouseAdMediation() {
    if (hookRun == runGeneration)
        for (int id : hookIds) Engine::Runtime::RemoveFrameHook(id);
}

void HouseAdMediation::SetPainter(Painter p) {
    painter = p;
}

double HouseAdMediation::Now() const {
    return Engine::Time::unscaledTime();
}

void HouseAdMediation::EnsureHooks() {
    if (hookRun == runGeneration) return;
    hookRun = runGeneration;
    hookIds.clear();
    // After the host's own input poll, so this frame's touches are there.
    hookIds.push_back(Engine::Runtime::AddFrameHook(
        Engine::FramePhase::PollInput, [this] { HandleTouches(); }, 100));
    hookIds.push_back(Engine::Runtime::AddFrameHook(Engine::FramePhase::Update, [this] { Tick(); }));
    // Between the GUI's new frame (Render phase) and its draw (GUI phase, order 1000).
    hookIds.push_back(Engine::Runtime::AddFrameHook(
        Engine::FramePhase::GUI, [this] { Draw(); }, 500));
}

void HouseAdMediation::After(double seconds, std::function<void()> work) {
    EnsureHooks();
    pending.push_back({Now() + std::max(0.0, seconds), runGeneration, std::move(work)});
}

bool HouseAdMediation::Fill() {
    if (seededWith != settings.seed + 1) {
        rng.seed(settings.seed);
        seededWith = settings.seed + 1;
    }
    if (settings.fillRate >= 1) return true;
    if (settings.fillRate <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(rng) < settings.fillRate;
}

void HouseAdMediation::Init(const std::string& key) {
    appKey = key;
    if (initialized) return;
    initialized = true;
    EnsureHooks();
    LoadReward();
}

void HouseAdMediation::ValidateIntegration() {
    // Said plainly: the stand-in draws its own ads and never touches a network, whatever the
    // configuration asks of the SDK it stands in for.
    Engine::Log::Info(
        std::string("House ads (local stand-in, sends nothing over the network): integration valid (") +
        (appKey.empty() ? "no app key" : "app key set") + ", client-side reward callbacks " +
        (clientSideCallbacks ? "on" : "off") + ", network-state tracking " +
        (trackNetworkState ? "asked for, not needed" : "off") + ")");
}

// The SDK keeps one rewarded video available by itself and tries again later after a failed fill.
void HouseAdMediation::LoadReward() {
    if (rewardLoading || rewardAvailable) return;
    rewardLoading = true;
    ++rewardLoads;
    After(settings.loadDelay, [this] {
        rewardLoading = false;
        const bool filled = Fill();
        if (filled != rewardAvailable || !filled) {
            rewardAvailable = filled;
            events.rewardedVideoAvailabilityChanged.Invoke(filled);
        }
        if (!filled) After(settings.rewardRetryDelay, [this] { LoadReward(); });
    });
}

void HouseAdMediation::ShowRewardedVideo() {
    if (!IsRewardedVideoAvailable() || overlay != Overlay::None || failShows > 0) {
        if (failShows > 0) --failShows;
        After(0, [this] {
            events.rewardedVideoAdShowFailed.Invoke(AdError{ShowFailCode, "Rewarded video show failed"});
        });
        return;
    }
    rewardAvailable = false;
    events.rewardedVideoAvailabilityChanged.Invoke(false);
    overlay = Overlay::Reward;
    overlayShownAt = Now();
    rewardPaid = false;
    After(0, [this] {
        events.rewardedVideoAdOpened.Invoke();
        events.rewardedVideoAdStarted.Invoke();
    });
}

void HouseAdMediation::LoadInterstitial() {
    ++interstitialLoads;
    if (interstitial == AdState::Loading) return;  // the load under way answers this request too
    if (interstitial == AdState::Ready) {
        After(0, [this] { events.interstitialAdReady.Invoke(); });
        return;
    }
    interstitial = AdState::Loading;
    After(settings.loadDelay, [this] {
        if (interstitial != AdState::Loading) return;
        if (Fill()) {
            interstitial = AdState::Ready;
            events.interstitialAdReady.Invoke();
        } else {
            interstitial = AdState::None;
            events.interstitialAdLoadFailed.Invoke(AdError{NoFillCode, "No ads to show"});
        }
    });
}

void HouseAdMediation::ShowInterstitial() {
    if (interstitial != AdState::Ready || overlay != Overlay::None || failShows > 0) {
        const bool forced = failShows > 0 && interstitial == AdState::Ready;
        if (failShows > 0) --failShows;
        if (forced) interstitial = AdState::None;  // the failed show uses the ad up
        After(0, [this] {
            events.interstitialAdShowFailed.Invoke(AdError{ShowFailCode, "Interstitial show failed"});
        });
        return;
    }
    interstitial = AdState::Showing;
    overlay = Overlay::Interstitial;
    overlayShownAt = Now();
    After(0, [this] {
        events.interstitialAdOpened.Invoke();
        events.interstitialAdShowSucceeded.Invoke();
    });
}

void HouseAdMediation::LoadBanner(BannerSize, BannerPosition) {
    ++bannerLoads;
    banner = AdState::Loading;
    const uint64_t ticket = ++bannerTicket;
    After(settings.loadDelay, [this, ticket] {
        if (ticket != bannerTicket || banner != AdState::Loading) return;
        if (Fill()) {
            banner = AdState::Ready;
            events.bannerAdLoaded.Invoke();
        } else {
            banner = AdState::None;
            events.bannerAdLoadFailed.Invoke(AdError{NoFillCode, "No ads to show"});
        }
    });
}

void HouseAdMediation::DisplayBanner() {
    bannerVisible = true;
}
void HouseAdMediation::HideBanner() {
    bannerVisible = false;
}

void HouseAdMediation::DestroyBanner() {
    banner = AdState::None;
    bannerVisible = false;
    ++bannerTicket;
}

bool HouseAdMediation::IsCloseControlShown() const {
    switch (overlay) {
        case Overlay::Interstitial:
            return Now() - overlayShownAt >= settings.closeDelay;
        case Overlay::Reward:
            return rewardPaid;
        case Overlay::Landing:
            return true;
        case Overlay::None:
            return false;
    }
    return false;
}

Engine::Rect HouseAdMediation::CloseControlRect() const {
    const float size = std::max(32.0f, ShortSide() * 0.1f);
    const float margin = ShortSide() * 0.04f;
    // Top left: the game keeps its own top-right control (retry) there, which a tap must not reach.
    const Engine::Rect safe = Engine::Screen::safeArea();
    return {safe.x + margin, safe.yMax() - margin - size, size, size};
}

Engine::Rect HouseAdMediation::CallToActionRect() const {
    const float w = static_cast<float>(Engine::Screen::width());
    const float h = static_cast<float>(Engine::Screen::height());
    return {w * 0.3f, h * 0.14f, w * 0.4f, h * 0.12f};
}

Engine::Rect HouseAdMediation::BannerRect() const {
    // The strip the game keeps free: 160 units of a 750 x 1334 design canvas, above the bottom inset.
    const float w = static_cast<float>(Engine::Screen::width());
    const float h = static_cast<float>(Engine::Screen::height());
    const float scale = (h / w < 1334.0f / 750.0f) ? h / 1334.0f : w / 750.0f;
    const float height = 160 * scale;
    const float width = std::min(w, height * 6.4f);
    return {(w - width) / 2, Engine::Screen::safeArea().y, width, height};
}

double HouseAdMediation::RewardSecondsLeft() const {
    if (overlay != Overlay::Reward || rewardPaid) return 0;
    return std::max(0.0, settings.rewardSeconds - (Now() - overlayShownAt));
}

int HouseAdMediation::LoadRequestCount(const char* format) const {
    const std::string f = format;
    if (f == "interstitial") return interstitialLoads;
    if (f == "banner") return bannerLoads;
    return rewardLoads;
}

void HouseAdMediation::CloseOverlay() {
    const Overlay was = overlay;
    overlay = Overlay::None;
    switch (was) {
        case Overlay::Interstitial:
            interstitial = AdState::None;
            events.interstitialAdClosed.Invoke();
            break;
        case Overlay::Reward:
            events.rewardedVideoAdClosed.Invoke();
            LoadReward();
            break;
        case Overlay::Landing:
            events.bannerAdScreenDismissed.Invoke();
            break;
        case Overlay::None:
            break;
    }
}

void HouseAdMediation::Tap(Engine::Vector2 point) {
    if (overlay != Overlay::None) {
        if (IsCloseControlShown() && CloseControlRect().Contains(point)) {
            CloseOverlay();
        } else if (CallToActionRect().Contains(point)) {
            if (overlay == Overlay::Interstitial) {
                events.interstitialAdClicked.Invoke();
            } else if (overlay == Overlay::Reward) {
                events.rewardedVideoAdClicked.Invoke(Placement{"DefaultRewardedVideo", "Coin", 1});
            } else if (overlay == Overlay::Landing) {
                events.bannerAdLeftApplication.Invoke();
                CloseOverlay();
            }
        }
        return;  // a full-screen ad takes every tap
    }
    if (IsBannerVisible() && BannerRect().Contains(point)) {
        events.bannerAdClicked.Invoke();
        overlay = Overlay::Landing;
        overlayShownAt = Now();
        events.bannerAdScreenPresented.Invoke();
    }
}

void HouseAdMediation::HandleTouches() {
    // A tap is a release. The game's layers read nothing while BlocksInput() (the capture).
    for (const Engine::Touch& t : Engine::Input::RawTouches())
        if (t.phase == Engine::TouchPhase::Ended) Tap(t.position);
}

void HouseAdMediation::Tick() {
    if (overlay == Overlay::Reward && !rewardPaid && Now() - overlayShownAt >= settings.rewardSeconds) {
        rewardPaid = true;
        events.rewardedVideoAdEnded.Invoke();
        events.rewardedVideoAdRewarded.Invoke(Placement{"DefaultRewardedVideo", "Coin", 1});
    }
    if (pending.empty()) return;
    const double now = Now();
    std::vector<Pending> due;
    auto split = std::stable_partition(pending.begin(), pending.end(), [&](const Pending& p) {
        return p.run == runGeneration && p.due > now + 1e-9;
    });
    for (auto it = split; it != pending.end(); ++it)
        if (it->run == runGeneration) due.push_back(std::move(*it));
    pending.erase(split, pending.end());
    for (auto& p : due) p.work();
}

void HouseAdMediation::Draw() const {
    if (painter) painter(*this);
}

}  // namespace Sdk::Ads
