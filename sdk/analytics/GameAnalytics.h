#pragma once
#include <memory>
#include <string>

#include "sdk/analytics/JsonLinesFile.h"

namespace Sdk::Analytics {

enum class ProgressionStatus { Undefined, Start, Complete, Fail };
const char* ToString(ProgressionStatus status);

// The calls the game makes into a game-analytics SDK; a real binding replaces the stand-in.
// The SDK reports no failures to the game.
class IGameAnalytics {
public:
    virtual ~IGameAnalytics() = default;
    virtual void Initialize() = 0;
    virtual void NewDesignEvent(const std::string& eventName) = 0;
    virtual void NewProgressionEvent(ProgressionStatus status, const std::string& progression) = 0;
    virtual void SetCustomDimension01(const std::string& dimension) = 0;
};

// Stand-in: appends every event to analytics/progress.jsonl under the persistent-data folder.
class GameAnalyticsStandIn final : public IGameAnalytics {
public:
    void Initialize() override;
    void NewDesignEvent(const std::string& eventName) override;
    void NewProgressionEvent(ProgressionStatus status, const std::string& progression) override;
    void SetCustomDimension01(const std::string& dimension) override;
    const std::string& Dimension() const { return dimension01; }
    bool IsInitialized() const { return initialized; }

private:
    void Write(nlohmann::json line);
    JsonLinesFile file{"analytics/progress.jsonl"};
    std::string dimension01;
    bool initialized = false;
};

IGameAnalytics& GameAnalyticsSdk();
void SetGameAnalytics(std::unique_ptr<IGameAnalytics> sdk);
GameAnalyticsStandIn* GameAnalyticsStandInInUse();

}  // namespace Sdk::Analytics
