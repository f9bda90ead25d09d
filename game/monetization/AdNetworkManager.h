#pragma once
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "lib/foundation/core/SingletonClass.h"

namespace Plume {

// The game's side of the ad-mediation SDK: app key choice, SDK event wiring, callbacks handed to
// callers, showing flags, reloads after failures and a text trace of SDK events. A plain
// process-wide object reached through Instance(). Main thread only.
class AdNetworkManager : public SingletonClass<AdNetworkManager> {
public:
    AdNetworkManager();
    ~AdNetworkManager();

    // Starts the SDK with the configured key and subscribes to every SDK event; asks for the first
    // interstitial. A second call does nothing.
    void Initialize();

    // Shows a rewarded video when one is available, else runs onError before returning.
    void ShowRewardVideo(std::function<void()> onRewardGet, std::function<void()> onError,
                         std::function<void()> onRewardClosed);
    // Shows an interstitial when one is ready, else runs onError before returning. Exactly one of
    // the two callbacks runs per request. When `owner` is given, the callback runs only while that
    // object still exists (a close that arrives after its scene is gone does nothing).
    void ShowInterstitial(std::function<void()> onInterstialClosed, std::function<void()> onError,
                          const Engine::Object* owner = nullptr);
    // Asks for a banner; onCompleted runs on every banner-loaded event from then on.
    void LoadBanner(std::function<void()> onCompleted);
    void ShowBanner();  // ignored until a banner has loaded
    void HideBanner();  // ignored until a banner has loaded
    void DeleteBanner();
    void OnApplicationPause(bool isPaused);

    void InitDebugLog();
    void DebugLog(const std::string& text);

    bool IsRewardShowing = false;
    bool IsInterstitialShowing = false;
    std::string DebutText;
    bool IsAdsShownByDebug = true;
    bool IsRewardVideoValid() const;
    bool IsInterstitialValid() const;

    bool IsInitialized() const { return initialized; }
    bool IsBannerLoaded() const { return isCompletedLoadBanner; }
    // The key Initialize hands to the SDK for the current debug switch.
    static std::string ChosenAppKey();

    // Tests: back to the state of a fresh process (the SDK is replaced separately).
    void ResetForTests();

private:
    struct Impl;
    friend struct Impl;
    Impl* impl = nullptr;
    bool initialized = false;
    bool isCompletedLoadBanner = false;
};

}  // namespace Plume
