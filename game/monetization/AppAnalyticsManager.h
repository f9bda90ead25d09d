#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace Plume {

// The app-event analytics service: initialization with its dependency check, the app-open event
// and the game's event vocabulary. Sends are skipped until initialized; failures are logged and
// never reach the game. Main thread only (the SDK's completion is posted to the main thread).
class AppAnalyticsManager {
public:
    enum class EventCategory { GameScene = 0, ResultScene = 1 };
    enum class ParameterNameType { Result = 0, ClickButton = 1, WinStreak = 2, Score = 3 };
    enum class ParameterValueType { Win = 0, Lose = 1, Next = 2, Title = 3 };

    static bool IsInitialized();

    static void Initialize(std::function<void()> onInitialized, std::function<void()> onError = nullptr);
    static void SendBootEvent();
    static void SendValueTypeEvent(EventCategory category, ParameterNameType parameterName,
                                   ParameterValueType value);
    static void SendStringEvent(EventCategory category, ParameterNameType parameterName,
                                const std::string& value);
    static void SendIntEvent(EventCategory category, ParameterNameType parameterName, int32_t value);
    static void SendLongEvent(EventCategory category, ParameterNameType parameterName, int64_t value);
    static void SendDoubleEvent(EventCategory category, ParameterNameType parameterName, double value);
    static void SendGameWinEvent();
    static void SendGameLoseEvent();
    static void SendScoreEvent(int score);
    static void SendResultButtonEvent();

    // Tests: back to the state at process start.
    static void ResetForTests();
};

const char* ToString(AppAnalyticsManager::EventCategory v);
const char* ToString(AppAnalyticsManager::ParameterNameType v);
const char* ToString(AppAnalyticsManager::ParameterValueType v);

}  // namespace Plume
