#pragma once
#include "engine/core/Object.h"
#include "lib/foundation/core/SingletonComponent.h"

namespace Engine {
class Rigidbody;
}

namespace Plume {

// Holds the prize until every switch of the stage is pressed. One per stage with switches.
class SwitchManager : public SingletonComponent<SwitchManager> {
    ENGINE_TYPE(SwitchManager, SingletonComponent<SwitchManager>, "Plume.SwitchManager")

public:
    // The clamp letting the prize go (under Sound/SE/).
    static constexpr const char* ReleaseSound = "Release";

    // Counts one pressed switch; the count of switches is taken at the first press.
    void AddPushCount();
    // switchCount = the active switches of the scene now.
    void Initialize();
    // Releases the prize (dynamic from now on).
    void StartGimmick();

    int SwitchCount() const { return switchCount; }
    int PushedCount() const { return pushedCount; }

    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<Engine::Rigidbody> prizeRigidBody;

private:
    int switchCount = 0;
    int pushedCount = 0;
};

}  // namespace Plume
