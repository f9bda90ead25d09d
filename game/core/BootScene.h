#pragma once
#include "game/core/BaseScene.h"

namespace Plume {

// Controller of the boot scene: starts consent, ads, analytics and the social service, then moves
// on to the main game. Never reports itself loaded.
class BootScene : public BaseScene {
    ENGINE_TYPE(BootScene, BaseScene, "Plume.BootScene")

protected:
    void Initialize(std::function<void()> callBackOnLoaded) override;
};

}  // namespace Plume
