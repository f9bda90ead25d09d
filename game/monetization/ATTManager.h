#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace Plume {

// Runs the tracking-consent step once per process. Lives on a persistent object made from the
// resource template "ATTManager" on first use. Main thread only.
class ATTManager : public Engine::Behaviour {
    ENGINE_TYPE(ATTManager, Engine::Behaviour, "Plume.ATTManager")

public:
    // The single instance; on first access instantiates the resource template "ATTManager", names
    // the object "ATTManager" and keeps it across scene changes. Null when the template is missing.
    static ATTManager* Instance();

    // Runs the consent step. onCompleted runs exactly once: at once (before this returns) where no
    // prompt exists, else from OnTrackingAnswered. A second call while a prompt is pending replaces
    // nothing: the later completion runs when the same answer arrives.
    void Initialize(std::function<void()> onCompleted);
    // The native side's report that the user answered the prompt.
    void OnTrackingAnswered();

    void OnDestroy() override;

private:
    std::vector<std::function<void()>> onIOSCompleted;
};

}  // namespace Plume
