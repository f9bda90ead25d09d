#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Plume {

// The "MISS" shown when an attempt has failed, in the wait before the stage reloads: its badge pops
// in (larger, then settling with a small wobble) and the effect plays once. The cue's own rectangle
// is where the badge comes to rest.
class MissCueUI : public Engine::Behaviour {
    ENGINE_TYPE(MissCueUI, Engine::Behaviour, "Plume.MissCueUI")

public:
    // Name of the effect under Sound/SE/.
    std::string seName = "Miss";
    float popSeconds = 0.35f;
    // What pops (the cue itself when not set).
    Engine::Ref<Engine::Transform> badge;

    // Shows the cue and plays the effect; does nothing when already shown.
    void Show();
    bool IsShown() const;

    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    float time = 0;
};

}  // namespace Plume
