#pragma once
#include "engine/core/Component.h"

namespace Plume {

// Marks an arm root's collider: where a stroke of that arm begins.
class ArmRoot : public Engine::Behaviour {
    ENGINE_TYPE(ArmRoot, Engine::Behaviour, "Plume.ArmRoot")

public:
    bool IsRight = false;
    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Plume
