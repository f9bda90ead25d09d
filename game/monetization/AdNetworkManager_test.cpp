#include "game/monetization/AdNetworkManager.h"

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "game/monetization/MonetizationTestSupport.h"

namespace Plume::Testing {
namespace {

using AdNetworkManagerTest = MonetizationTest;

// Initialize does nothing on a second call, so each pass drops the mediation and resets the
// manager first; otherwise the second pass would still see the key of the first.
TEST_F(AdNetworkManagerTest, KeyFollowsTheDebugSwitch) {
    for (bool debug : {true, false}) {
        Zelk::BasicConfig::SetDebugModeOverride(debug);
        Sdk::Ads::SetMediation(nullptr);
        Ads().ResetForTests();
        Ads().Initialize();
        EXPECT_EQ(House().AppKey(), debug ? "5b0c6d8a" : "9d7b6c0f2") << "debug " << debug;
    }
}

TEST_F(AdNetworkManagerTest, InitializeAsksForAnInterstitialAndTraces) {
    Ads().Initialize();
    Ads().Initialize();  // a second call does nothing
    EXPECT_EQ(House().LoadRequestCount("interstitial"), 1);
    // Loading takes a little time, so the ad is valid only after this wait, which the other tests
    // repeat before showing.
    Seconds(0.6);
    EXPECT_TRUE(Ads().IsInterstitialValid());
    EXPECT_EQ(AdTrace("interstitial"), (std::vector<std::string>{"loadRequested", "loaded"}));
    EXPECT_NE(Ads().DebutText.find("InterstitialAdReadyEvent\n"), std::string::npos);
    int initialized = 0;
    // The comparison yields a bool that adds 0 or 1. The default "" makes value() return a
    // std::string, so the text is compared and not a pointer, and entries without an event count
    // as 0.
    for (const auto& e : Engine::Trace::Captured()) initialized += e.value("event", "") == "adsInitialized";
    EXPECT_EQ(initialized, 1);
}

// The start-up line says what the stand-in is: nothing of it reads as if the game went online.
TEST_F(AdNetworkManagerTest, TheIntegrationLineSaysTheStandInSendsNothing) {
    std::vector<std::string> lines;
    // The listener writes to a local vector by reference, so it must be removed before the test
    // returns. The rfind call with position 0 is a prefix test that ignores other log lines.
    const int id = Engine::Log::AddListener([&](Engine::LogLevel, std::string_view m) {
        if (m.rfind("House ads", 0) == 0) lines.emplace_back(m);
    });
    Ads().Initialize();
    Engine::Log::RemoveListener(id);
    // Asserted, not expected, because the next check indexes the first element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "House ads (local stand-in, sends nothing over the network): integration valid (app key set, "
              "client-side reward callbacks on, network-state tracking asked for, not needed)");
}

// A minimised window pauses the application: the ad SDK hears it, and the resume.
TEST_F(AdNetworkManagerTest, TheApplicationsPauseAndResumeReachTheSdk) {
    Ads().Initialize();
    Engine::Application::SetPaused(true);
    EXPECT_TRUE(House().IsPaused());
    Engine::Application::SetPaused(false);
    EXPECT_FALSE(House().IsPaused());
}

// No time passes between Initialize and the show, so the first load is still under way and no ad
// is ready. The error must come synchronously, and the three seconds afterwards prove that no late
// answer follows.
TEST_F(AdNetworkManagerTest, ShowWithNothingReadyFailsAtOnce) {
    Ads().Initialize();
    int errors = 0, closes = 0;
    Ads().ShowInterstitial([&] { ++closes; }, [&] { ++errors; });
    EXPECT_EQ(errors, 1);  // before ShowInterstitial returned
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(Ads().IsInterstitialShowing);
    Seconds(3);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(Count(AdTrace("interstitial"), "notReady"), 1);
}

TEST_F(AdNetworkManagerTest, CloseLoadsTheNextBeforeTheCallbackRunsOnce) {
    Ads().Initialize();
    Seconds(0.6);
    // The -1 cannot be mistaken for a real count, so a callback that never ran fails the later
    // check for 2.
    int closes = 0, errors = 0, loadsSeenByCallback = -1;
    Ads().ShowInterstitial(
        [&] {
            ++closes;
            loadsSeenByCallback = House().LoadRequestCount("interstitial");
        },
        [&] { ++errors; });
    EXPECT_TRUE(Ads().IsInterstitialShowing);
    EXPECT_TRUE(House().BlocksInput());
    harness->Step();
    EXPECT_FALSE(House().IsCloseControlShown());  // the close control comes after a moment
    Seconds(1.1);
    ASSERT_TRUE(House().IsCloseControlShown());
    // A person taps the close control: press, then release.
    const Engine::Vector2 at = House().CloseControlRect().center();
    // Press and release are injected in separate frames, so the tap passes through the engine's
    // input as two states and not as a direct call to Tap.
    Engine::Input::InjectPress(0, at);
    harness->Step();
    Engine::Input::InjectRelease(0, at);
    harness->Step();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(errors, 0);
    // One request came from Initialize and the second from the close. Seeing 2 inside the callback
    // proves that the reload is asked for before the game is told.
    EXPECT_EQ(loadsSeenByCallback, 2);
    EXPECT_FALSE(Ads().IsInterstitialShowing);
    EXPECT_FALSE(House().BlocksInput());
    // A duplicate close from the SDK answers nothing.
    House().Events().interstitialAdClosed.Invoke();
    EXPECT_EQ(closes, 1);
    const auto trace = AdTrace("interstitial");
    // The last two entries belong to the duplicate close: it is traced and asks for another load,
    // although the game's callback stays at one call.
    const std::vector<std::string> expected{"loadRequested", "loaded", "showRequested",
                                            "opened",        "shown",  "closed",
                                            "loadRequested", "closed", "loadRequested"};
    EXPECT_EQ(trace, expected);
}

// The owner passed to ShowInterstitial ties the callbacks to an object's life. Once it is
// destroyed neither callback may run, yet the manager must still clear its showing state, or the
// next request could not be answered.
TEST_F(AdNetworkManagerTest, CloseAfterTheAskingObjectIsGoneDoesNothing) {
    Ads().Initialize();
    Seconds(0.6);
    Engine::GameObject* owner = Engine::GameObject::Create("InGameManager");
    int calls = 0;
    Ads().ShowInterstitial([&] { ++calls; }, [&] { ++calls; }, owner);
    Engine::Object::Destroy(owner);
    Seconds(1.2);
    House().Tap(House().CloseControlRect().center());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(Ads().IsInterstitialShowing);
    // The next request, from a live asker, is answered.
    Seconds(0.6);
    Engine::GameObject* next = Engine::GameObject::Create("InGameManager");
    // The error adds 10 and the close adds 1, so a final count of 1 means exactly one close and no
    // error.
    Ads().ShowInterstitial([&] { ++calls; }, [&] { calls += 10; }, next);
    Seconds(1.2);
    House().Tap(House().CloseControlRect().center());
    EXPECT_EQ(calls, 1);
}

// The refused second request gets its own error at once and must not overwrite the callbacks
// stored for the ad on screen.
TEST_F(AdNetworkManagerTest, ASecondShowWhileOneIsUpKeepsTheFirstAnswer) {
    Ads().Initialize();
    Seconds(0.6);
    int firstClosed = 0, secondError = 0;
    Ads().ShowInterstitial([&] { ++firstClosed; }, [] {});
    Ads().ShowInterstitial([] {}, [&] { ++secondError; });
    EXPECT_EQ(secondError, 1);
    Seconds(1.2);
    House().Tap(House().CloseControlRect().center());
    EXPECT_EQ(firstClosed, 1);
}

// A failed show is answered within one frame, but the reload waits about two seconds.
TEST_F(AdNetworkManagerTest, ShowFailureAnswersTheErrorAndReloadsLater) {
    Ads().Initialize();
    Seconds(0.6);
    House().FailNextShows(1);
    int errors = 0, closes = 0;
    Ads().ShowInterstitial([&] { ++closes; }, [&] { ++errors; });
    harness->Step();
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(Ads().IsInterstitialShowing);
    // The count is taken just after the failure. At 1.9 s it must be unchanged, and at 1.9 + 0.2 =
    // 2.1 s exactly one more request must have gone out.
    const int loads = House().LoadRequestCount("interstitial");
    Seconds(1.9);
    EXPECT_EQ(House().LoadRequestCount("interstitial"), loads);
    Seconds(0.2);
    EXPECT_EQ(House().LoadRequestCount("interstitial"), loads + 1);
    House().Events().interstitialAdShowFailed.Invoke({1, "again"});  // a duplicate failure
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_NE(
        Ads().DebutText.find("InterstitialAdShowFailedEvent code = 520 des = Interstitial show failed\n"),
        std::string::npos);
}

TEST_F(AdNetworkManagerTest, NoFillRetriesEveryTwoSecondsNotInATightLoop) {
    LaunchOptions::Current().adFill = 0;
    Ads().Initialize();
    Ads().LoadBanner([] {});
    Seconds(10);
    // One request, then one every 2.5 s (0.5 s to fail, 2 s to retry).
    EXPECT_GE(House().LoadRequestCount("interstitial"), 4);
    EXPECT_LE(House().LoadRequestCount("interstitial"), 5);
    EXPECT_LE(House().LoadRequestCount("banner"), 5);
    EXPECT_GE(Count(AdTrace("banner"), "loadFailed"), 3);
    EXPECT_NE(Ads().DebutText.find("BannerAdLoadFailedEvent code = 509 des = No ads to show\n"),
              std::string::npos);
}

TEST_F(AdNetworkManagerTest, BannerShowsOnlyOnceLoadedAndAfterAFailedLoad) {
    House().settings.fillRate = 0;
    Ads().Initialize();
    House().settings.fillRate = 0;  // Initialize applies --ad-fill; this test decides itself
    int loaded = 0;
    // The callback is given once and must survive the failed load, since the retry is made by the
    // manager and not by the test.
    Ads().LoadBanner([&] {
        ++loaded;
        Ads().ShowBanner();
    });
    // Asking before the load has finished shows nothing and leaves no entry in the trace checked
    // below.
    Ads().ShowBanner();
    EXPECT_FALSE(House().IsBannerVisible());
    Seconds(0.6);  // failed
    EXPECT_EQ(loaded, 0);
    // The load failed at about 0.5 s and the retry is due at about 2.5 s, so the fill has to
    // change before then.
    House().settings.fillRate = 1;
    Seconds(1.5);
    // About 2.1 s have passed, still short of the retry. The next wait reaches 2.7 s, after the
    // second request, and the one after it 3.3 s, after that load has finished.
    EXPECT_EQ(House().LoadRequestCount("banner"), 1);
    Seconds(0.6);
    EXPECT_EQ(House().LoadRequestCount("banner"), 2);
    Seconds(0.6);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(House().IsBannerVisible());
    Ads().HideBanner();
    EXPECT_FALSE(House().IsBannerVisible());
    EXPECT_EQ(AdTrace("banner"), (std::vector<std::string>{"loadRequested", "loadFailed", "loadRequested",
                                                           "loaded", "shown", "hidden"}));
    Ads().DeleteBanner();
    Ads().ShowBanner();
    EXPECT_FALSE(House().IsBannerVisible());
}

// The landing page that a tap opens is closed through the same close control as a full-screen ad,
// and its opening and closing are traced under the banner.
TEST_F(AdNetworkManagerTest, BannerTapOpensTheHousePage) {
    Ads().Initialize();
    Ads().LoadBanner([] { Ads().ShowBanner(); });
    Seconds(0.6);
    House().Tap(House().BannerRect().center());
    EXPECT_EQ(House().CurrentOverlay(), Sdk::Ads::Overlay::Landing);
    House().Tap(House().CloseControlRect().center());
    EXPECT_EQ(House().CurrentOverlay(), Sdk::Ads::Overlay::None);
    EXPECT_EQ(AdTrace("banner"),
              (std::vector<std::string>{"loadRequested", "loaded", "shown", "clicked", "opened", "closed"}));
}

TEST_F(AdNetworkManagerTest, RewardPaysOnceInEitherOrder) {
    Ads().Initialize();
    Seconds(0.6);
    ASSERT_TRUE(Ads().IsRewardVideoValid());
    int got = 0, closed = 0, errors = 0;
    Ads().ShowRewardVideo([&] { ++got; }, [&] { ++errors; }, [&] { ++closed; });
    EXPECT_TRUE(Ads().IsRewardShowing);
    Seconds(1);
    EXPECT_FALSE(House().IsCloseControlShown());  // the countdown runs
    // About 3.2 s into the video the reward has been paid and the close control can be tapped, so
    // here the reward comes before the close.
    Seconds(2.2);
    EXPECT_EQ(got, 1);
    House().Tap(House().CloseControlRect().center());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Ads().IsRewardShowing);

    // The SDK may report the reward after the close.
    Seconds(0.6);
    Ads().ShowRewardVideo([&] { ++got; }, [&] { ++errors; }, [&] { ++closed; });
    // Events are invoked by hand to put the close first and to repeat both. Each callback may
    // still run only once for this show, which takes both counters from 1 to 2.
    House().Events().rewardedVideoAdClosed.Invoke();
    House().Events().rewardedVideoAdRewarded.Invoke({"p", "Coin", 1});
    House().Events().rewardedVideoAdRewarded.Invoke({"p", "Coin", 1});
    House().Events().rewardedVideoAdClosed.Invoke();
    EXPECT_EQ(got, 2);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(errors, 0);
    EXPECT_NE(Ads().DebutText.find("RewardedVideoAdRewardedEvent amount = 1 name = Coin\n"),
              std::string::npos);
}

// After a failed show the error is answered and the reward callback is dropped, so a stray reward
// pays nothing. The close callback is kept and still answers a later close.
TEST_F(AdNetworkManagerTest, RewardShowFailureKeepsOnlyTheCloseCallback) {
    Ads().Initialize();
    Seconds(0.6);
    House().FailNextShows(1);
    int got = 0, closed = 0, errors = 0;
    Ads().ShowRewardVideo([&] { ++got; }, [&] { ++errors; }, [&] { ++closed; });
    harness->Step();
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(Ads().IsRewardShowing);
    House().Events().rewardedVideoAdRewarded.Invoke({"p", "Coin", 1});
    EXPECT_EQ(got, 0);
    House().Events().rewardedVideoAdClosed.Invoke();
    EXPECT_EQ(closed, 1);

    // Nothing available: the error at once.
    Sdk::Ads::SetMediation(nullptr);
    Ads().ResetForTests();
    Ads().Initialize();
    Ads().ShowRewardVideo([&] { ++got; }, [&] { ++errors; }, [&] { ++closed; });
    // No time was given for a load after the restart, so the second error arrives before
    // ShowRewardVideo returns. Only this one is traced as notReady; the first came from a show
    // that was started and then failed.
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(Count(AdTrace("reward"), "notReady"), 1);
}

}  // namespace
}  // namespace Plume::Testing
