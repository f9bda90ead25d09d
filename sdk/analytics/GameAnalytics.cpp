/*
 * Records design and progression events as JSON lines and holds the one game-analytics SDK in use.
 * Each event method builds the fields of its kind, and Write adds the time and the current custom
 * dimension before appending. That dimension is shared state: it marks events logged after it was
 * set, not earlier ones.
 */
#include "sdk/analytics/GameAnalytics.h"

#include "engine/base/Time.h"

namespace Sdk::Analytics {

namespace {
std::unique_ptr<IGameAnalytics>& Slot() {
    static std::unique_ptr<IGameAnalytics> slot;
    return slot;
}
}  // namespace

const char* ToString(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
        // Leaves the switch instead of returning, so a value outside the enum also gets the text
        // below.
        case ProgressionStatus::Undefined:
            break;
    }
    return "Undefined";
}

IGameAnalytics& GameAnalyticsSdk() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<GameAnalyticsStandIn>();
    return *slot;
}

void SetGameAnalytics(std::unique_ptr<IGameAnalytics> sdk) {
    Slot() = std::move(sdk);
}

GameAnalyticsStandIn* GameAnalyticsStandInInUse() {
    return dynamic_cast<GameAnalyticsStandIn*>(&GameAnalyticsSdk());
}

void GameAnalyticsStandIn::Initialize() {
    initialized = true;
}

void GameAnalyticsStandIn::Write(nlohmann::json line) {
    line["time"] = Engine::Time::unscaledTime();
    // An empty dimension is left out of the record, so setting an empty one ends the marking.
    if (!dimension01.empty()) line["dimension01"] = dimension01;
    file.Append(line);
}

void GameAnalyticsStandIn::NewDesignEvent(const std::string& eventName) {
    Write({{"kind", "design"}, {"name", eventName}});
}

void GameAnalyticsStandIn::NewProgressionEvent(ProgressionStatus status, const std::string& progression) {
    Write({{"kind", "progression"}, {"name", progression}, {"status", ToString(status)}});
}

void GameAnalyticsStandIn::SetCustomDimension01(const std::string& dimension) {
    dimension01 = dimension;
}

}  // namespace Sdk::Analytics
