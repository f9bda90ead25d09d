#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Plume {

class StageData;
class StageTemplate;

// Builds the stage of the attempt under stageRoot.
class StageManager : public Engine::Behaviour {
    ENGINE_TYPE(StageManager, Engine::Behaviour, "Plume.StageManager")

public:
    // Builds the stage from data's template. Returns the stage object, or null (logged) when data
    // or its template is missing.
    Engine::GameObject* Initialize(StageData* data);
    // Copies the template under stageRoot and arms the scene's goal hole.
    Engine::GameObject* CreateStage(StageTemplate* stageTemplate);

    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<Engine::Transform> stageRoot;
};

}  // namespace Plume
