#pragma once
#include <functional>

namespace Sdk::Consent {

// The platform's answers to the app-tracking prompt.
enum class TrackingStatus { NotDetermined, Restricted, Denied, Authorized };
const char* ToString(TrackingStatus status);  // "notDetermined", "restricted", "denied", "authorized"

// Whether the running platform asks the user (iPhone); Android and the desktop do not.
bool RequiresPrompt();
// Shows the prompt; the stand-in answers at once with Answer(). onAnswered runs once, on the
// main thread.
void RequestTracking(std::function<void(TrackingStatus)> onAnswered);
// Tests: what the stand-in prompt answers (default Authorized).
void SetAnswer(TrackingStatus status);
TrackingStatus Answer();
int PromptCount();
void ResetForTests();

}  // namespace Sdk::Consent
