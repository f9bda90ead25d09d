/*
 * Sends the game's app events to the analytics SDK and mirrors each one into the engine trace.
 * Initialize starts the SDK's dependency check, whose answer is posted to the main thread and
 * handled by Finish; only an available status opens the gate that the senders test. The typed
 * senders all pass through Send and Guard, which drop events before initialization and turn
 * exceptions into log lines, while Boot has its own path with extra log lines. The flag and the
 * generation counter are shared by the whole process and are touched on the main thread only.
 */
#include "game/monetization/AppAnalyticsManager.h"

#include <exception>

#include "engine/base/Trace.h"
#include "engine/rx/MainThreadDispatcher.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "sdk/analytics/AppEventAnalytics.h"

namespace Plume {

namespace {

// The service's name in log lines.
constexpr const char* ServiceName = "AppAnalytics";

// Set by Finish and cleared by ResetForTests. While it is false an event is dropped, not queued
// for later.
bool isInitialized = false;
// Completions of an initialization started before ResetForTests are dropped.
int generation = 0;

// Callers emit the trace before they call the SDK, so an event is on record even when the SDK
// throws. The parameters form a JSON object, empty for the app-open event.
void TraceEvent(const std::string& name, nlohmann::json parameters) {
    Engine::Trace::Emit(
        "analytics",
        {{"service", "app"}, {"kind", "event"}, {"name", name}, {"parameters", std::move(parameters)}});
}

// Runs the callable only after initialization and lets no exception out, so a failing SDK costs
// the event and one log line.
template <typename F>
void Guard(F&& send) {
    if (!isInitialized) return;
    try {
        send();
    } catch (const std::exception& e) {
        Zelk::ZelkDebug::LogError(std::string(e.what()));
    } catch (...) {
        Zelk::ZelkDebug::LogError(std::string(ServiceName) + ": unknown error while sending an event");
    }
}

// Runs on the main thread with the answer of the dependency check. Exactly one of the two
// callbacks is called, if it was given.
void Finish(Sdk::Analytics::DependencyStatus status, const std::function<void()>& onInitialized,
            const std::function<void()>& onError) {
    if (status != Sdk::Analytics::DependencyStatus::Available) {
        Zelk::ZelkDebug::LogError(std::string(ServiceName) + " Initialization Error.");
        if (onError) onError();
        return;
    }
    // Set before the callback at the end, because callers send their first events from it and
    // those would otherwise be dropped.
    isInitialized = true;
    Zelk::ZelkDebug::Log(std::string(ServiceName) + " Initialized.");
    // A failure here loses only the app-open event. The service stays initialized and the success
    // callback still runs.
    try {
        auto& sdk = Sdk::Analytics::AppEvents();
        const std::string name = sdk.AppOpenEventName();
        TraceEvent(name, nlohmann::json::object());
        sdk.LogEvent(name);
    } catch (const std::exception& e) {
        Zelk::ZelkDebug::LogError(std::string(ServiceName) + ": logging the app-open event failed.");
        Zelk::ZelkDebug::LogError(std::string(e.what()));
    } catch (...) {
        Zelk::ZelkDebug::LogError(std::string(ServiceName) + ": logging the app-open event failed.");
        Zelk::ZelkDebug::LogError(std::string("unknown exception"));
    }
    // Outside the try block, so an exception thrown by the caller's own callback is not logged as
    // an app-open failure.
    if (onInitialized) onInitialized();
}

// Keeps the value's own type up to the SDK call and the trace. A score of 42 gives the event
// GameScene with the parameters {"Score": 42}, a number and not text.
template <typename V>
void Send(AppAnalyticsManager::EventCategory category, AppAnalyticsManager::ParameterNameType parameterName,
          const V& value) {
    // The names are built inside the guarded callable, so a dropped event builds no strings and an
    // exception while building them is caught too.
    Guard([&] {
        const std::string name = ToString(category);
        const std::string parameter = ToString(parameterName);
        TraceEvent(name, {{parameter, value}});
        Sdk::Analytics::AppEvents().LogEvent(name, parameter, value);
    });
}

}  // namespace

const char* ToString(AppAnalyticsManager::EventCategory v) {
    return v == AppAnalyticsManager::EventCategory::GameScene ? "GameScene" : "ResultScene";
}

// These strings are the parameter keys that end up in the sent events, so changing one changes the
// recorded data.
const char* ToString(AppAnalyticsManager::ParameterNameType v) {
    switch (v) {
        case AppAnalyticsManager::ParameterNameType::Result:
            return "Result";
        case AppAnalyticsManager::ParameterNameType::ClickButton:
            return "ClickButton";
        case AppAnalyticsManager::ParameterNameType::WinStreak:
            return "WinStreak";
        case AppAnalyticsManager::ParameterNameType::Score:
            return "Score";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "Result";
}

const char* ToString(AppAnalyticsManager::ParameterValueType v) {
    switch (v) {
        case AppAnalyticsManager::ParameterValueType::Win:
            return "Win";
        case AppAnalyticsManager::ParameterValueType::Lose:
            return "Lose";
        case AppAnalyticsManager::ParameterValueType::Next:
            return "Next";
        case AppAnalyticsManager::ParameterValueType::Title:
            return "Title";
    }
    // As above, an out-of-range value falls back to the first enumerator's text.
    return "Win";
}

bool AppAnalyticsManager::IsInitialized() {
    return isInitialized;
}

// Returns before the outcome is known. The callbacks are held by value in the lambdas because the
// answer arrives after this call has ended.
void AppAnalyticsManager::Initialize(std::function<void()> onInitialized, std::function<void()> onError) {
    // Remembered to recognise a late answer: if this is 0 and ResetForTests has since raised the
    // counter to 1, the posted completion sees 0 against 1 and calls neither callback.
    const int asked = generation;
    // The SDK completes on its own thread; the debug log and the callbacks are main-thread only.
    // The answer is expected, so a headless run takes it at a fixed frame, whatever the thread's pace.
    auto answer = Engine::Rx::MainThreadDispatcher::Expect();
    Sdk::Analytics::AppEvents().CheckAndFixDependenciesAsync(
        [answer, asked, onInitialized = std::move(onInitialized),
         onError = std::move(onError)](Sdk::Analytics::DependencyStatus status) {
            // The counter is compared inside the posted function, on the main thread, so a reset
            // that happens between the SDK's answer and its delivery is noticed too.
            Engine::Rx::MainThreadDispatcher::Post(answer, [asked, status, onInitialized, onError] {
                if (asked == generation) Finish(status, onInitialized, onError);
            });
        });
}

// The log lines before and after the send show whether it went through: when the SDK throws, the
// second line is missing and the error stands in its place.
void AppAnalyticsManager::SendBootEvent() {
    if (!isInitialized) return;
    const std::string prefix = std::string("●") + ServiceName + "\u3000";
    try {
        Zelk::ZelkDebug::Log(prefix + "Boot送信前");
        TraceEvent("Boot", {{"Boot", "Boot"}});
        Sdk::Analytics::AppEvents().LogEvent("Boot", "Boot", std::string("Boot"));
        Zelk::ZelkDebug::Log(prefix + "Boot送信後");
    } catch (const std::exception& e) {
        Zelk::ZelkDebug::LogError(std::string(e.what()));
    } catch (...) {
        Zelk::ZelkDebug::LogError(std::string(ServiceName) + ": unknown error while sending Boot");
    }
}

void AppAnalyticsManager::SendValueTypeEvent(EventCategory category, ParameterNameType parameterName,
                                             ParameterValueType value) {
    // Converted to std::string so that an enum value takes the same path as SendStringEvent.
    Send(category, parameterName, std::string(ToString(value)));
}
void AppAnalyticsManager::SendStringEvent(EventCategory category, ParameterNameType parameterName,
                                          const std::string& value) {
    Send(category, parameterName, value);
}
void AppAnalyticsManager::SendIntEvent(EventCategory category, ParameterNameType parameterName,
                                       int32_t value) {
    Send(category, parameterName, value);
}
// Stays 64 bits wide, so a value above the 32-bit range, such as 2 to the power 40, arrives whole.
void AppAnalyticsManager::SendLongEvent(EventCategory category, ParameterNameType parameterName,
                                        int64_t value) {
    Send(category, parameterName, value);
}
void AppAnalyticsManager::SendDoubleEvent(EventCategory category, ParameterNameType parameterName,
                                          double value) {
    Send(category, parameterName, value);
}

void AppAnalyticsManager::SendGameWinEvent() {
    SendValueTypeEvent(EventCategory::GameScene, ParameterNameType::Result, ParameterValueType::Win);
}
void AppAnalyticsManager::SendGameLoseEvent() {
    SendValueTypeEvent(EventCategory::GameScene, ParameterNameType::Result, ParameterValueType::Lose);
}
void AppAnalyticsManager::SendScoreEvent(int score) {
    SendIntEvent(EventCategory::GameScene, ParameterNameType::Score, score);
}
void AppAnalyticsManager::SendResultButtonEvent() {
    SendValueTypeEvent(EventCategory::ResultScene, ParameterNameType::ClickButton, ParameterValueType::Next);
}

// Clears only this class's own state. Raising the counter makes an answer still on its way count
// as outdated, so it cannot initialize the service in the middle of the next test.
void AppAnalyticsManager::ResetForTests() {
    isInitialized = false;
    ++generation;
}

}  // namespace Plume
