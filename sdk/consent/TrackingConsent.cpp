/*
 * Imitates the app-tracking prompt with two process-wide values, the answer to give and the number
 * of requests made. Nothing is shown to a user, and ResetForTests restores both values.
 */
#include "sdk/consent/TrackingConsent.h"

#include "engine/platform/Application.h"

namespace Sdk::Consent {

namespace {
TrackingStatus answer = TrackingStatus::Authorized;
int prompts = 0;
}  // namespace

const char* ToString(TrackingStatus status) {
    switch (status) {
        case TrackingStatus::Authorized:
            return "authorized";
        case TrackingStatus::Denied:
            return "denied";
        case TrackingStatus::Restricted:
            return "restricted";
        case TrackingStatus::NotDetermined:
            break;
    }
    return "notDetermined";
}

// RequestTracking does not consult this, so callers decide with it whether to ask at all.
bool RequiresPrompt() {
    return Engine::Application::platform() == Engine::RuntimePlatform::IPhonePlayer;
}

// The callback runs before this returns, so whatever it uses must be ready before the call. A
// request without a callback still counts.
void RequestTracking(std::function<void(TrackingStatus)> onAnswered) {
    ++prompts;
    if (onAnswered) onAnswered(answer);
}

void SetAnswer(TrackingStatus status) {
    answer = status;
}
TrackingStatus Answer() {
    return answer;
}
int PromptCount() {
    return prompts;
}

void ResetForTests() {
    answer = TrackingStatus::Authorized;
    prompts = 0;
}

}  // namespace Sdk::Consent
