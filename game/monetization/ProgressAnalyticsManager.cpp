/*
 * Reports each game moment to the analytics SDK as a pair: a design event, then a progression
 * event, each written to the engine trace just before the SDK call. The named senders pick an
 * event type and a progress text and narrow down to SendEvent, which does the sending. Sends made
 * before Initialize are dropped, not queued. The one piece of state is a flag shared by the static
 * methods.
 */
#include "game/monetization/ProgressAnalyticsManager.h"

#include "engine/base/Trace.h"
#include "lib/foundation/core/StringFormat.h"
#include "sdk/analytics/GameAnalytics.h"

namespace Plume {

namespace {

// Plain and unlocked, which is enough as long as calls stay on the main thread.
bool isInitialized = false;

// Everything other than Start becomes Complete, so a new status would need its own case here.
Sdk::Analytics::ProgressionStatus SdkStatus(ProgressAnalyticsManager::ProgressionStatus status) {
    return status == ProgressAnalyticsManager::ProgressionStatus::Start
               ? Sdk::Analytics::ProgressionStatus::Start
               : Sdk::Analytics::ProgressionStatus::Complete;
}

// Doesn't look at isInitialized itself; callers must have done so. The empty parameters object
// gives design and progression lines the same keys.
void Design(const std::string& name) {
    Engine::Trace::Emit("analytics", {{"service", "progress"},
                                      {"kind", "design"},
                                      {"name", name},
                                      {"parameters", nlohmann::json::object()}});
    Sdk::Analytics::GameAnalyticsSdk().NewDesignEvent(name);
}

void Progression(Sdk::Analytics::ProgressionStatus status, const std::string& name) {
    Engine::Trace::Emit("analytics", {{"service", "progress"},
                                      {"kind", "progression"},
                                      {"name", name},
                                      {"parameters", {{"status", Sdk::Analytics::ToString(status)}}}});
    Sdk::Analytics::GameAnalyticsSdk().NewProgressionEvent(status, name);
}

}  // namespace

// The texts go out as design event names, so changing one changes what is reported.
const char* ToString(ProgressAnalyticsManager::EventType v) {
    switch (v) {
        case ProgressAnalyticsManager::EventType::Win:
            return "Win";
        case ProgressAnalyticsManager::EventType::NextButton:
            return "NextButton";
        case ProgressAnalyticsManager::EventType::TitleButton:
            return "TitleButton";
        case ProgressAnalyticsManager::EventType::ChangeNameButton:
            return "ChangeNameButton";
        case ProgressAnalyticsManager::EventType::WinStreak:
            return "WinStreak";
    }
    // Reached only by a value outside the enum, such as one cast from an int.
    return "Win";
}

bool ProgressAnalyticsManager::IsInitialized() {
    return isInitialized;
}

// The flag is set after the SDK call, so sends open only once that has returned.
void ProgressAnalyticsManager::Initialize() {
    Sdk::Analytics::GameAnalyticsSdk().Initialize();
    isInitialized = true;
}

// A dimension given too early is not remembered; set it again after Initialize.
void ProgressAnalyticsManager::SetDimension(const std::string& dimension) {
    if (!isInitialized) return;
    Sdk::Analytics::GameAnalyticsSdk().SetCustomDimension01(dimension);
}

void ProgressAnalyticsManager::SendBootEvent() {
    if (!isInitialized) return;
    Design("Boot");
    Progression(Sdk::Analytics::ProgressionStatus::Start, "BootProgress");
}

// The guard here covers all the senders below. For example, SendNextButtonEvent ends as the design
// event "NextButton" and the progression "NextButton" with status Start.
void ProgressAnalyticsManager::SendEvent(const std::string& eventName, ProgressionStatus status,
                                         const std::string& progress) {
    if (!isInitialized) return;
    Design(eventName);
    Progression(SdkStatus(status), progress);
}

void ProgressAnalyticsManager::SendStartEvent(const std::string& eventName, const std::string& progress) {
    SendEvent(eventName, ProgressionStatus::Start, progress);
}
void ProgressAnalyticsManager::SendCompleteEvent(const std::string& eventName, const std::string& progress) {
    SendEvent(eventName, ProgressionStatus::Complete, progress);
}
void ProgressAnalyticsManager::SendStartEvent(EventType type, const std::string& progress) {
    SendStartEvent(std::string(ToString(type)), progress);
}
void ProgressAnalyticsManager::SendCompleteEvent(EventType type, const std::string& progress) {
    SendCompleteEvent(std::string(ToString(type)), progress);
}

void ProgressAnalyticsManager::SendWinEvent() {
    SendCompleteEvent(EventType::Win, "Win");
}
// The design event is "Win" for a loss too, as the event table has it.
void ProgressAnalyticsManager::SendLoseEvent() {
    SendCompleteEvent(EventType::Win, "Lose");
}
// Pads the streak to two digits so that names line up: 3 gives "WinStreak_03", 12 gives
// "WinStreak_12", and 123 keeps all its digits.
void ProgressAnalyticsManager::SendWinStreak(int winStreak) {
    SendCompleteEvent(EventType::WinStreak, Zelk::StringFormat("WinStreak_{0:D2}", winStreak));
}
// Button presses go out with status Start, and no Complete follows them from here.
void ProgressAnalyticsManager::SendNextButtonEvent() {
    SendStartEvent(EventType::NextButton, "NextButton");
}
void ProgressAnalyticsManager::SendTitleButtonEvent() {
    SendStartEvent(EventType::TitleButton, "TitleButton");
}
void ProgressAnalyticsManager::SendChangeNameButtonEvent() {
    SendStartEvent(EventType::ChangeNameButton, "ChangeNameButton");
}

// Closes the sends again; the SDK itself is not touched.
void ProgressAnalyticsManager::ResetForTests() {
    isInitialized = false;
}

}  // namespace Plume
