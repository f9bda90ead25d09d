#pragma once
#include "engine/core/Component.h"

namespace Plume {

class Hole;

// Marks the root of a stage template.
class StageTemplate : public Engine::Behaviour {
    ENGINE_TYPE(StageTemplate, Engine::Behaviour, "Plume.StageTemplate")

public:
    // The first active goal hole of the loaded scenes (not only of this stage), or null.
    static Hole* GetHole();
};

}  // namespace Plume
