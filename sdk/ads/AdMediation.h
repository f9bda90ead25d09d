#pragma once
#include <memory>
#include <string>

#include "engine/base/Event.h"

namespace Sdk::Ads {

struct AdError {
    int code = 0;
    std::string description;
};

// What a rewarded placement pays.
struct Placement {
    std::string placementName;
    std::string rewardName;
    int rewardAmount = 0;
};

enum class BannerSize { Banner };
enum class BannerPosition { Top, Bottom };

// The events an ad-mediation SDK raises. Raised on the main thread, never from inside the call
// that caused them (outcomes arrive in a later frame).
struct AdEvents {
    Engine::Event<> rewardedVideoAdOpened;
    Engine::Event<> rewardedVideoAdClosed;
    Engine::Event<bool> rewardedVideoAvailabilityChanged;
    Engine::Event<> rewardedVideoAdStarted;
    Engine::Event<> rewardedVideoAdEnded;
    Engine::Event<const Placement&> rewardedVideoAdRewarded;
    Engine::Event<const AdError&> rewardedVideoAdShowFailed;
    Engine::Event<const Placement&> rewardedVideoAdClicked;

    Engine::Event<> interstitialAdReady;
    Engine::Event<const AdError&> interstitialAdLoadFailed;
    Engine::Event<> interstitialAdShowSucceeded;
    Engine::Event<const AdError&> interstitialAdShowFailed;
    Engine::Event<> interstitialAdClicked;
    Engine::Event<> interstitialAdOpened;
    Engine::Event<> interstitialAdClosed;

    Engine::Event<> bannerAdLoaded;
    Engine::Event<const AdError&> bannerAdLoadFailed;
    Engine::Event<> bannerAdClicked;
    Engine::Event<> bannerAdScreenPresented;
    Engine::Event<> bannerAdScreenDismissed;
    Engine::Event<> bannerAdLeftApplication;
};

// The calls the game makes into an ad-mediation SDK. A real binding replaces the house-ad
// stand-in through SetMediation. Main thread only.
class IAdMediation {
public:
    virtual ~IAdMediation() = default;
    virtual AdEvents& Events() = 0;

    virtual void SetClientSideCallbacks(bool enabled) = 0;
    virtual void Init(const std::string& appKey) = 0;
    virtual void ShouldTrackNetworkState(bool track) = 0;
    virtual void ValidateIntegration() = 0;

    virtual bool IsRewardedVideoAvailable() = 0;
    virtual void ShowRewardedVideo() = 0;

    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void ShowInterstitial() = 0;

    virtual void LoadBanner(BannerSize size, BannerPosition position) = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void DestroyBanner() = 0;

    virtual void OnApplicationPause(bool isPaused) = 0;
};

// The SDK in use: the house-ad stand-in unless a binding was set.
IAdMediation& Mediation();
// Replaces the SDK (null: back to a fresh house-ad stand-in).
void SetMediation(std::unique_ptr<IAdMediation> mediation);
// Changes with every SetMediation: subscribers check it before unsubscribing from an SDK that
// may be gone.
unsigned MediationGeneration();

}  // namespace Sdk::Ads
