#pragma once
#include "engine/core/Component.h"

namespace Plume {

// The title shown on the first stage.
class TitleUI : public Engine::Behaviour {
    ENGINE_TYPE(TitleUI, Engine::Behaviour, "Plume.TitleUI")

public:
    void SetActive(bool isActive);
};

}  // namespace Plume
