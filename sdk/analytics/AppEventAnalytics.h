#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sdk/analytics/JsonLinesFile.h"

namespace Sdk::Analytics {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableMissing, UnavailableOther };

// The calls the game makes into an app-event analytics SDK; a real binding replaces the stand-in.
class IAppEventAnalytics {
public:
    virtual ~IAppEventAnalytics() = default;
    // Completes on a worker thread, as the real SDK's task does: callers bring the result to the
    // main thread themselves.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onCompleted) = 0;
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameter,
                          const std::string& value) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameter, int32_t value) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameter, int64_t value) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameter, double value) = 0;
    virtual std::string AppOpenEventName() const = 0;
};

// Stand-in: appends every event to analytics/app.jsonl under the persistent-data folder.
class AppEventAnalyticsStandIn final : public IAppEventAnalytics {
public:
    // What the dependency check answers (tests set a failure).
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    // When set, every LogEvent throws this message (tests of the callers' catch).
    std::string throwOnLog;

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onCompleted) override;
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) override;
    void LogEvent(const std::string& name, const std::string& parameter, int32_t value) override;
    void LogEvent(const std::string& name, const std::string& parameter, int64_t value) override;
    void LogEvent(const std::string& name, const std::string& parameter, double value) override;
    std::string AppOpenEventName() const override { return "app_open"; }

private:
    void Write(const std::string& name, nlohmann::json parameters);
    JsonLinesFile file{"analytics/app.jsonl"};
};

IAppEventAnalytics& AppEvents();
// Null: back to a fresh stand-in.
void SetAppEvents(std::unique_ptr<IAppEventAnalytics> sdk);
// The stand-in in use, or null when a binding replaced it.
AppEventAnalyticsStandIn* AppEventsStandIn();

}  // namespace Sdk::Analytics
