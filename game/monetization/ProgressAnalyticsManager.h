/*
 * Offers the analytics sends as static calls, so there is no object to create or own. Initialize
 * has to come first; after it, the named senders are shorthands for SendEvent with fixed texts.
 */
#pragma once
#include <string>

namespace Plume {

// The game-analytics service: design and progression events. Sends are skipped until Initialize.
// Main thread only.
class ProgressAnalyticsManager {
public:
    // A new value also needs its text in ToString, or it is reported as "Win".
    enum class EventType { Win = 0, NextButton = 1, TitleButton = 2, ChangeNameButton = 3, WinStreak = 4 };
    enum class ProgressionType { Win = 0, Lose = 1 };
    enum class ProgressionStatus { Start, Complete };

    static bool IsInitialized();

    static void Initialize();
    static void SetDimension(const std::string& dimension);
    static void SendBootEvent();
    // `eventName` names the design event and `progress` the progression event sent after it.
    static void SendEvent(const std::string& eventName, ProgressionStatus status,
                          const std::string& progress);
    static void SendStartEvent(const std::string& eventName, const std::string& progress);
    static void SendCompleteEvent(const std::string& eventName, const std::string& progress);
    static void SendStartEvent(EventType type, const std::string& progress);
    static void SendCompleteEvent(EventType type, const std::string& progress);
    static void SendWinEvent();
    static void SendLoseEvent();
    static void SendWinStreak(int winStreak);
    static void SendNextButtonEvent();
    static void SendTitleButtonEvent();
    static void SendChangeNameButtonEvent();

    static void ResetForTests();
};

// Returns a string literal: never null, and nothing to free.
const char* ToString(ProgressAnalyticsManager::EventType v);

}  // namespace Plume
