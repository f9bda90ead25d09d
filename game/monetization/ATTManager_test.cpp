/*
 * Checks the consent step on a desktop screen, where no prompt exists, and on a phone profile with
 * preset answers. Completions are counted through captured variables and compared with the prompt
 * count and the consent trace. A last test covers the social SDK's initialization order.
 */
#include "game/monetization/ATTManager.h"

#include "engine/core/SceneManager.h"
#include "engine/platform/DeviceProfile.h"
#include "game/monetization/MonetizationTestSupport.h"
#include "sdk/consent/TrackingConsent.h"
#include "sdk/social/Social.h"

namespace Plume::Testing {
namespace {

using ATTManagerTest = MonetizationTest;

// Lists consent statuses in emission order; events lacking a field read as empty and don't match.
std::vector<std::string> ConsentTrace() {
    std::vector<std::string> out;
    for (const auto& e : Engine::Trace::Captured())
        if (e.value("event", "") == "consent") out.push_back(e.value("status", ""));
    return out;
}

TEST_F(ATTManagerTest, MadeOnceFromItsTemplateAndKept) {
    ATTManager* first = ATTManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name(), "ATTManager");
    EXPECT_EQ(ATTManager::Instance(), first);
    // A Single load unloads the current scene, so the same pointer afterwards shows the object was
    // kept.
    Engine::SceneManager::LoadSceneNow("Empty", Engine::LoadSceneMode::Single);
    harness->Step(2);
    EXPECT_EQ(ATTManager::Instance(), first);
}

TEST_F(ATTManagerTest, NoPromptOnTheDesktopCompletesAtOnce) {
    Sdk::Consent::ResetForTests();
    int completed = 0;
    ATTManager::Instance()->Initialize([&] { ++completed; });
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Sdk::Consent::PromptCount(), 0);
    EXPECT_EQ(ConsentTrace(), std::vector<std::string>{"notRequired"});
}

TEST_F(ATTManagerTest, IPhonePromptAnswersOnce) {
    Engine::Screen::Apply(*Engine::DeviceProfile::Find("phone-notch"));
    // Both answers must complete the step: a denial calls back just as a grant does.
    for (auto answer : {Sdk::Consent::TrackingStatus::Authorized, Sdk::Consent::TrackingStatus::Denied}) {
        Sdk::Consent::ResetForTests();
        Sdk::Consent::SetAnswer(answer);
        // Restarting the capture drops the previous round's events, so each round expects a single
        // status.
        Engine::Trace::CaptureEnd();
        Engine::Trace::CaptureBegin();
        int completed = 0;
        ATTManager::Instance()->Initialize([&] { ++completed; });
        EXPECT_EQ(completed, 1);
        ATTManager::Instance()->OnTrackingAnswered();  // a late second report from the native side
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(Sdk::Consent::PromptCount(), 1);
        EXPECT_EQ(ConsentTrace(), std::vector<std::string>{Sdk::Consent::ToString(answer)});
    }
    Engine::Screen::Apply(*Engine::DeviceProfile::Find("desktop"));
}

TEST_F(ATTManagerTest, SocialRecordsItsInitializationAndActivation) {
    Sdk::Social::ResetForTests();
    Sdk::Social::ReportAppActivation();  // before initialization: ignored
    EXPECT_EQ(Sdk::Social::ActivationReportCount(), 0);
    Sdk::Social::Initialize([] { Sdk::Social::ReportAppActivation(); });
    EXPECT_TRUE(Sdk::Social::IsInitialized());
    EXPECT_EQ(Sdk::Social::ActivationReportCount(), 1);
    int traced = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : Engine::Trace::Captured()) traced += e.value("event", "") == "socialInitialized";
    EXPECT_EQ(traced, 1);
}

}  // namespace
}  // namespace Plume::Testing
