/*
 * Turns stage data into a live stage: Initialize checks the data and its template, then
 * CreateStage copies the template, dresses the no-draw zones and initializes the goal hole.
 */
#include "game/core/StageManager.h"

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Serialize.h"
#include "game/core/StageData.h"
#include "game/core/StageTemplate.h"
#include "game/play/Hole.h"
#include "game/play/NoDrawZone.h"

namespace Plume {

ENGINE_REGISTER_TYPE(StageManager)

Engine::GameObject* StageManager::Initialize(StageData* data) {
    if (!data) {
        Engine::Log::Error("StageManager: no stage data");
        return nullptr;
    }
    StageTemplate* tmpl = data->GetStageTemplate();
    if (!tmpl) {
        Engine::Log::Errorf("StageManager: stage data '{}' has no stage template", data->name());
        return nullptr;
    }
    return CreateStage(tmpl);
}

Engine::GameObject* StageManager::CreateStage(StageTemplate* stageTemplate) {
    if (!stageTemplate) return nullptr;
    Engine::GameObject* stage = Engine::Instantiate(stageTemplate->gameObject(), stageRoot.get());
    // No-draw zones show what they are (hatching, a crossed-out pen) instead of a plain box.
    Game::NoDrawZone::Decorate(stage);
    // The search covers the loaded scenes, so it has to follow Instantiate to see the hole of this
    // copy. Without a hole the stage is still returned, with only an error logged.
    if (Hole* hole = StageTemplate::GetHole())
        hole->Initialize();
    else
        Engine::Log::Error("StageManager: the stage has no active Hole");
    return stage;
}

void StageManager::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("stageRoot", stageRoot);
}

}  // namespace Plume
