#include "sdk/social/Social.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"

namespace Sdk::Social {

namespace {
bool initialized = false;
int activations = 0;
}  // namespace

void Initialize(std::function<void()> onCompleted) {
    // A second initialization is answered like the first, as the real SDK does.
    initialized = true;
    Engine::Trace::Emit("socialInitialized");
    if (onCompleted) onCompleted();
}

void ReportAppActivation() {
    if (!initialized) {
        Engine::Log::Warning("Social: app activation reported before initialization; ignored");
        return;
    }
    ++activations;
    Engine::Log::Info("Social: app activation reported");
}

bool IsInitialized() {
    return initialized;
}
int ActivationReportCount() {
    return activations;
}

void ResetForTests() {
    initialized = false;
    activations = 0;
}

}  // namespace Sdk::Social
