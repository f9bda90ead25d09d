#include "sdk/analytics/AppEventAnalytics.h"

#include <stdexcept>

#include "engine/base/Time.h"
#include "engine/rx/Background.h"

namespace Sdk::Analytics {

namespace {
std::unique_ptr<IAppEventAnalytics>& Slot() {
    static std::unique_ptr<IAppEventAnalytics> slot;
    return slot;
}
}  // namespace

// The reference is good until the next SetAppEvents, which destroys the object behind it; fetch it
// again rather than keep it.
IAppEventAnalytics& AppEvents() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<AppEventAnalyticsStandIn>();
    return *slot;
}

void SetAppEvents(std::unique_ptr<IAppEventAnalytics> sdk) {
    Slot() = std::move(sdk);
}

AppEventAnalyticsStandIn* AppEventsStandIn() {
    return dynamic_cast<AppEventAnalyticsStandIn*>(&AppEvents());
}

void AppEventAnalyticsStandIn::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> onCompleted) {
    // Copied on the calling thread, so the task neither touches this object nor sees a later
    // change of the field.
    const DependencyStatus status = dependencyStatus;
    // Like the real SDK: the task completes on a thread of its own (where there are threads).
    Engine::Rx::RunInBackground([status, done = std::move(onCompleted)] {
        if (done) done(status);
    });
}

void AppEventAnalyticsStandIn::Write(const std::string& name, nlohmann::json parameters) {
    // Thrown before the append, so a failed event leaves no line.
    if (!throwOnLog.empty()) throw std::runtime_error(throwOnLog);
    file.Append(
        {{"time", Engine::Time::unscaledTime()}, {"name", name}, {"parameters", std::move(parameters)}});
}

void AppEventAnalyticsStandIn::LogEvent(const std::string& name) {
    Write(name, nlohmann::json::object());
}
void AppEventAnalyticsStandIn::LogEvent(const std::string& name, const std::string& parameter,
                                        const std::string& value) {
    // The inner pair becomes a key and its value: "mode" and "3" give {"mode":"3"}, still as text.
    Write(name, {{parameter, value}});
}
void AppEventAnalyticsStandIn::LogEvent(const std::string& name, const std::string& parameter,
                                        int32_t value) {
    Write(name, {{parameter, value}});
}
void AppEventAnalyticsStandIn::LogEvent(const std::string& name, const std::string& parameter,
                                        int64_t value) {
    Write(name, {{parameter, value}});
}
void AppEventAnalyticsStandIn::LogEvent(const std::string& name, const std::string& parameter, double value) {
    Write(name, {{parameter, value}});
}

}  // namespace Sdk::Analytics
