/*
 * Runs reward videos, interstitials and banners through the ad SDK and turns its events into the
 * callbacks the game passed in. Initialize sets up the SDK, subscribes and requests the first
 * interstitial; after that, each close or failure requests the next. A show request stores its
 * callbacks in Impl, and the event that ends the show takes them out and lowers the showing flag
 * before running one. Reward videos are not requested here, only checked for availability.
 */
#include "game/monetization/AdNetworkManager.h"

#include <map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/Application.h"
#include "engine/rx/FrameStreams.h"
#include "game/core/LaunchOptions.h"
#include "game/monetization/AdNetworkConfig.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/core/StringFormat.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/ads/HouseAds.h"
#include "sdk/ads/view/HouseAdView.h"

namespace Plume {

namespace {

// The wait is the same after each failure, and the number of retries has no limit.
constexpr double RetryDelaySeconds = 2.0;

void TraceAd(const char* format, const char* what) {
    Engine::Trace::Emit("adEvent", {{"format", format}, {"what", what}});
}

// For example, code 5 with the description "none" gives "BannerAdLoadFailedEvent code = 5 des =
// none".
std::string ErrorText(const char* event, const Sdk::Ads::AdError& error) {
    return Zelk::StringFormat("{0} code = {1} des = {2}", event, error.code, error.description);
}

// A callback that acts only while `owner` (when given) still exists: a stale close after the
// asking scene is gone must not reach a later attempt.
std::function<void()> Guarded(std::function<void()> callback, const Engine::Object* owner) {
    // An empty callback must stay empty: once wrapped it would count as set, and the callers'
    // checks would pass. Without an owner there is no lifetime to watch.
    if (!callback || !owner) return callback;
    // Ref takes a non-const pointer; the owner is only tested for existence, not changed.
    Engine::Ref<Engine::Object> ref(const_cast<Engine::Object*>(owner));
    return [ref, callback = std::move(callback)] {
        if (ref) callback();
    };
}

}  // namespace

// Holds the waiting callbacks, the retry timers and the SDK subscriptions. It refers back to the
// manager and sets its flags, so it must not outlive it.
struct AdNetworkManager::Impl {
    AdNetworkManager& m;
    std::function<void()> onRewardGet, onRewardError, onRewardClosed;
    std::function<void()> onInterstitialError, onInterstitialClosed;
    // Stays set after it runs, unlike the reward and interstitial callbacks, so each later banner
    // load calls it again until LoadBanner replaces it.
    std::function<void()> onBannerLoaded;
    std::map<int, Engine::Rx::DisposablePtr> timers;
    int nextTimer = 0;
    // Undoes the SDK subscriptions, valid while the SDK of that generation is in use.
    std::vector<std::function<void()>> unsubscribe;
    unsigned subscribedTo = 0;

    explicit Impl(AdNetworkManager& owner) : m(owner) {}
    // Timers and event handlers both point to this Impl, so none may fire after it is gone.
    // Handlers are removed only while the SDK they were added to is still in use; after a change
    // of generation the stored event references would point to a destroyed object.
    ~Impl() {
        for (auto& [id, d] : timers)
            if (d) d->Dispose();
        if (!unsubscribe.empty() && subscribedTo == Sdk::Ads::MediationGeneration())
            for (auto& u : unsubscribe) u();
    }

    // Adds the handler and stores the step that removes it again. That step refers to the event
    // itself, so it may run only while the event's SDK object exists.
    template <typename E, typename H>
    void On(E& event, H handler) {
        const auto id = event.Add(std::move(handler));
        unsubscribe.push_back([&event, id] { event.Remove(id); });
    }

    // Sharing its name with the namespace is harmless: before "::" the compiler looks only for
    // namespaces and types, so Sdk::Ads still means the namespace.
    static Sdk::Ads::IAdMediation& Sdk() { return Sdk::Ads::Mediation(); }

    static void Run(std::function<void()>& callback) {
        if (!callback) return;
        auto copy = callback;  // the callback may store new callbacks in its place
        copy();
    }

    // A one-shot retry; timers are never cancelled, so failures in a row each start their own.
    void After(double seconds, std::function<void()> work) {
        const int id = nextTimer++;
        // Covers a timer that fires while Subscribe is still running. Its erase then finds no
        // entry yet, and storing it afterwards would leave a finished timer in the map for good.
        auto fired = std::make_shared<bool>(false);
        auto d =
            Engine::Rx::Timer(seconds, true).Subscribe([this, id, fired, work = std::move(work)](int64_t) {
                *fired = true;
                timers.erase(id);
                work();
            });
        if (!*fired) timers[id] = d;
    }

    // All interstitial loads go through here, so each leaves a trace before the SDK can answer.
    void RequestInterstitial() {
        TraceAd("interstitial", "loadRequested");
        Sdk().LoadInterstitial();
    }
    void RequestBanner() {
        TraceAd("banner", "loadRequested");
        Sdk().LoadBanner(Sdk::Ads::BannerSize::Banner, Sdk::Ads::BannerPosition::Bottom);
    }

    // Must run once per Impl, since a second call would add each handler again and double the
    // retries. Some handlers only log and trace; the others also answer the game, request another
    // load, or both.
    void Subscribe() {
        auto& e = Sdk().Events();
        // Noted together with the events, so that the destructor can tell whether they still
        // belong to the SDK in use.
        subscribedTo = Sdk::Ads::MediationGeneration();
        On(e.rewardedVideoAdOpened, [this] {
            m.DebugLog("RewardedVideoAdOpenedEvent");
            TraceAd("reward", "opened");
        });
        On(e.rewardedVideoAdClosed, [this] {
            m.DebugLog("RewardedVideoAdClosedEvent");
            TraceAd("reward", "closed");
            // Taken out before running, here and below: a callback may ask for the next show.
            auto closed = std::move(onRewardClosed);
            // onRewardGet is left in place, so a reward reported after the close is still given.
            onRewardError = nullptr;
            onRewardClosed = nullptr;
            m.IsRewardShowing = false;
            if (closed) closed();
        });
        // No retry follows when availability is lost, unlike for the other formats, because this
        // class does not load reward videos itself.
        On(e.rewardedVideoAvailabilityChanged, [this](bool available) {
            m.DebugLog(Zelk::StringFormat("RewardedVideoAvailabilityChangedEvent value = {0}", available));
            TraceAd("reward", available ? "loaded" : "loadFailed");
        });
        On(e.rewardedVideoAdStarted, [this] {
            m.DebugLog("RewardedVideoAdStartedEvent");
            TraceAd("reward", "shown");
        });
        On(e.rewardedVideoAdEnded, [this] {
            m.DebugLog("RewardedVideoAdEndedEvent");
            TraceAd("reward", "hidden");
        });
        On(e.rewardedVideoAdRewarded, [this](const Sdk::Ads::Placement& p) {
            m.DebugLog(Zelk::StringFormat("RewardedVideoAdRewardedEvent amount = {0} name = {1}",
                                          p.rewardAmount, p.rewardName));
            TraceAd("reward", "rewarded");
            // The reward and the error exclude each other, so both are cleared. onRewardClosed
            // stays, because the video has yet to close.
            auto get = std::move(onRewardGet);
            onRewardGet = nullptr;
            onRewardError = nullptr;
            if (get) get();
        });
        On(e.rewardedVideoAdShowFailed, [this](const Sdk::Ads::AdError& error) {
            m.DebugLog(ErrorText("RewardedVideoAdShowFailedEvent", error));
            TraceAd("reward", "showFailed");
            auto onError = std::move(onRewardError);
            onRewardGet = nullptr;
            onRewardError = nullptr;
            m.IsRewardShowing = false;
            if (onError) onError();
        });
        On(e.rewardedVideoAdClicked, [this](const Sdk::Ads::Placement& p) {
            m.DebugLog(Zelk::StringFormat("RewardedVideoAdClickedEvent name = {0}", p.rewardName));
            TraceAd("reward", "clicked");
        });

        // Readiness is not stored; ShowInterstitial asks the SDK at the moment of the request.
        On(e.interstitialAdReady, [this] {
            m.DebugLog("InterstitialAdReadyEvent");
            TraceAd("interstitial", "loaded");
        });
        On(e.interstitialAdLoadFailed, [this](const Sdk::Ads::AdError& error) {
            m.DebugLog(ErrorText("InterstitialAdLoadFailedEvent", error));
            TraceAd("interstitial", "loadFailed");
            After(RetryDelaySeconds, [this] { RequestInterstitial(); });
        });
        On(e.interstitialAdOpened, [this] {
            m.DebugLog("InterstitialAdOpenedEvent");
            TraceAd("interstitial", "opened");
        });
        On(e.interstitialAdShowSucceeded, [this] {
            m.DebugLog("InterstitialAdShowSucceededEvent");
            TraceAd("interstitial", "shown");
        });
        On(e.interstitialAdShowFailed, [this](const Sdk::Ads::AdError& error) {
            m.DebugLog(ErrorText("InterstitialAdShowFailedEvent", error));
            TraceAd("interstitial", "showFailed");
            // A failure with no request pending (a duplicate event) has nothing to answer.
            auto onError = std::move(onInterstitialError);
            onInterstitialError = nullptr;
            onInterstitialClosed = nullptr;
            m.IsInterstitialShowing = false;
            if (onError) onError();
            // Waits before loading again, while a normal close loads at once.
            After(RetryDelaySeconds, [this] { RequestInterstitial(); });
        });
        On(e.interstitialAdClicked, [this] {
            m.DebugLog("InterstitialAdClickedEvent");
            TraceAd("interstitial", "clicked");
        });
        On(e.interstitialAdClosed, [this] {
            m.DebugLog("InterstitialAdClosedEvent");
            TraceAd("interstitial", "closed");
            // Requested before the game's callback runs, so the next ad is already on its way if
            // that callback asks for another show.
            RequestInterstitial();
            // Taken out before running: the callback may ask for the next show at once.
            auto onClosed = std::move(onInterstitialClosed);
            onInterstitialClosed = nullptr;
            onInterstitialError = nullptr;
            // Lowered before the callback, because ShowInterstitial turns requests away while it
            // is set.
            m.IsInterstitialShowing = false;
            if (onClosed) onClosed();
        });

        On(e.bannerAdLoaded, [this] {
            m.DebugLog("BannerAdLoadedEvent");
            TraceAd("banner", "loaded");
            // Set before the callback, so that the callback can call ShowBanner, which does
            // nothing until this is true.
            m.isCompletedLoadBanner = true;
            Run(onBannerLoaded);
        });
        On(e.bannerAdLoadFailed, [this](const Sdk::Ads::AdError& error) {
            m.DebugLog(ErrorText("BannerAdLoadFailedEvent", error));
            TraceAd("banner", "loadFailed");
            After(RetryDelaySeconds, [this] { RequestBanner(); });
        });
        On(e.bannerAdClicked, [this] {
            m.DebugLog("BannerAdClickedEvent");
            TraceAd("banner", "clicked");
        });
        On(e.bannerAdScreenPresented, [this] {
            m.DebugLog("BannerAdScreenPresentedEvent");
            TraceAd("banner", "opened");
        });
        On(e.bannerAdScreenDismissed, [this] {
            m.DebugLog("BannerAdScreenDismissedEvent");
            TraceAd("banner", "closed");
        });
        On(e.bannerAdLeftApplication, [this] {
            m.DebugLog("BannerAdLeftApplicationEvent");
            TraceAd("banner", "leftApplication");
        });
    }
};

AdNetworkManager::AdNetworkManager() : impl(new Impl(*this)) {}
AdNetworkManager::~AdNetworkManager() {
    delete impl;
}

// Gives an empty string when the configuration is missing. The key is returned as a copy, because
// the configuration object must not be kept.
std::string AdNetworkManager::ChosenAppKey() {
    AdNetworkConfig* config = AdNetworkConfig::Load();
    if (!config) return {};
    return config->KeyFor(Zelk::BasicConfig::DebugModeEnabled());
}

void AdNetworkManager::Initialize() {
    if (initialized) return;
    // Set before the work starts, so a call made from within the set-up returns at once.
    initialized = true;
    auto& sdk = Sdk::Ads::Mediation();
    // The fill rate and the view apply only to house ads; with another mediation this is null and
    // both are skipped.
    if (auto* house = Sdk::Ads::HouseAdMediation::Current()) {
        house->settings.fillRate = LaunchOptions::Current().adFill;
        Sdk::Ads::HouseAdView::Install();
    }
    sdk.SetClientSideCallbacks(true);
    const std::string key = ChosenAppKey();
    // A missing key is reported but does not stop the set-up: Init still runs, with the empty key.
    if (key.empty())
        Engine::Log::Error("AdNetworkManager: no application key is configured; ads may not load");
    sdk.Init(key);
    sdk.ShouldTrackNetworkState(true);
    sdk.ValidateIntegration();
    impl->Subscribe();
    Engine::Trace::Emit("adsInitialized");
    // Comes after Subscribe, so that the handlers are there to hear the result. Banners wait for
    // LoadBanner.
    impl->RequestInterstitial();
}

// When a video is available, the callbacks wait for the SDK's events. When none is, only onError
// runs, before this returns, and the other two are dropped.
void AdNetworkManager::ShowRewardVideo(std::function<void()> onRewardGet, std::function<void()> onError,
                                       std::function<void()> onRewardClosed) {
    TraceAd("reward", "showRequested");
    impl->onRewardGet = std::move(onRewardGet);
    impl->onRewardError = std::move(onError);
    impl->onRewardClosed = std::move(onRewardClosed);
    InitDebugLog();
    if (Sdk::Ads::Mediation().IsRewardedVideoAvailable()) {
        Sdk::Ads::Mediation().ShowRewardedVideo();
        IsRewardShowing = true;
        return;
    }
    TraceAd("reward", "notReady");
    // Taken out first and run last, so that onError may request another video without having its
    // new callbacks cleared here.
    auto error = std::move(impl->onRewardError);
    impl->onRewardGet = nullptr;
    impl->onRewardError = nullptr;
    impl->onRewardClosed = nullptr;
    if (error) error();
}

// Once a given owner is destroyed, both callbacks do nothing, while the flag and the next load are
// handled as usual. onError runs before this returns when no ad is ready or another is showing.
void AdNetworkManager::ShowInterstitial(std::function<void()> onInterstialClosed,
                                        std::function<void()> onError, const Engine::Object* owner) {
    TraceAd("interstitial", "showRequested");
    auto closed = Guarded(std::move(onInterstialClosed), owner);
    auto error = Guarded(std::move(onError), owner);
    // One show at a time: a request made while another is on screen must not take over (and so
    // drop) the callbacks of the one showing.
    if (IsInterstitialShowing) {
        TraceAd("interstitial", "notReady");
        if (error) error();
        return;
    }
    impl->onInterstitialError = std::move(error);
    impl->onInterstitialClosed = std::move(closed);
    InitDebugLog();
    if (Sdk::Ads::Mediation().IsInterstitialReady()) {
        Sdk::Ads::Mediation().ShowInterstitial();
        IsInterstitialShowing = true;
        return;
    }
    TraceAd("interstitial", "notReady");
    auto run = std::move(impl->onInterstitialError);
    impl->onInterstitialError = nullptr;
    impl->onInterstitialClosed = nullptr;
    if (run) run();
}

// Until the load succeeds, ShowBanner and HideBanner do nothing. A failure does not reach
// onCompleted; the load is retried, and the callback runs when one succeeds.
void AdNetworkManager::LoadBanner(std::function<void()> onCompleted) {
    isCompletedLoadBanner = false;
    impl->onBannerLoaded = std::move(onCompleted);
    InitDebugLog();
    impl->RequestBanner();
}

void AdNetworkManager::ShowBanner() {
    if (!isCompletedLoadBanner) return;
    Sdk::Ads::Mediation().DisplayBanner();
    TraceAd("banner", "shown");
}

void AdNetworkManager::HideBanner() {
    if (!isCompletedLoadBanner) return;
    Sdk::Ads::Mediation().HideBanner();
    TraceAd("banner", "hidden");
}

// Calls the SDK even if no banner has loaded, unlike showing and hiding. ShowBanner then needs a
// new successful load.
void AdNetworkManager::DeleteBanner() {
    Sdk::Ads::Mediation().DestroyBanner();
    isCompletedLoadBanner = false;
}

void AdNetworkManager::OnApplicationPause(bool isPaused) {
    Sdk::Ads::Mediation().OnApplicationPause(isPaused);
}

namespace {
// The platform's pause and resume (a minimised window) reach the ad SDK through the manager.
const bool pauseForwarded = [] {
    Engine::Application::pauseChanged().Add(
        [](bool paused) { AdNetworkManager::Instance()->OnApplicationPause(paused); });
    return true;
}();
}  // namespace

// Replacing Impl drops the waiting callbacks, timers and subscriptions together. Clearing
// initialized lets the next Initialize subscribe the new Impl.
void AdNetworkManager::ResetForTests() {
    delete impl;
    impl = new Impl(*this);
    initialized = false;
    isCompletedLoadBanner = false;
    IsRewardShowing = false;
    IsInterstitialShowing = false;
    IsAdsShownByDebug = true;
    DebutText.clear();
}

void AdNetworkManager::InitDebugLog() {
    DebutText.clear();
}

// The text grows by one line per event until a new request clears it through InitDebugLog.
void AdNetworkManager::DebugLog(const std::string& text) {
    DebutText += text + "\n";
}

bool AdNetworkManager::IsRewardVideoValid() const {
    return Sdk::Ads::Mediation().IsRewardedVideoAvailable();
}
bool AdNetworkManager::IsInterstitialValid() const {
    return Sdk::Ads::Mediation().IsInterstitialReady();
}

}  // namespace Plume
