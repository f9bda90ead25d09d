#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Plume {

// The claw as a character on the title card and the clear panel: at rest it bobs gently, swaying
// its arms; Celebrate() makes it hop and clap its arms for a moment. Only its own picture moves
// (the arms turn about their hinges); the rest point is where the layout put it.
class ClawMascot : public Engine::Behaviour {
    ENGINE_TYPE(ClawMascot, Engine::Behaviour, "Plume.ClawMascot")

public:
    Engine::Ref<Engine::Transform> armL;
    Engine::Ref<Engine::Transform> armR;
    float celebrateSeconds = 1.4f;
    float hopHeight = 22;  // canvas units
    float bobHeight = 5;

    void Celebrate();
    bool IsCelebrating() const { return celebrating; }

    void Start() override;
    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    Engine::Vector3 rest;
    bool placed = false;
    bool celebrating = false;
    float time = 0;
};

}  // namespace Plume
