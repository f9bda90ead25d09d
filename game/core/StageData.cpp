/*
 * Serializes the stage assets and finds the StageTemplate component on a template's root object.
 */
#include "game/core/StageData.h"

#include "game/core/StageTemplate.h"

namespace Plume {

ENGINE_REGISTER_TYPE(StageData)
ENGINE_REGISTER_TYPE(StageCountData)

StageTemplate* StageData::GetStageTemplate() const {
    // Null both for an unset reference and for a root without the component; the caller can't tell
    // which.
    Engine::GameObject* root = stageTemplate.get();
    return root ? root->GetComponent<StageTemplate>() : nullptr;
}

void StageData::Stroke::Serialize(Engine::Archive& ar) {
    ar.Field("isRight", isRight);
    ar.Field("points", points);
}

void StageData::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    // These keys start with a capital, unlike the members; stored assets depend on the keys.
    ar.Field("StageTemplate", stageTemplate);
    ar.Field("StartPosition", startPosition);
    ar.Field("DescentAmount", descentAmount);
    ar.Field("Solution", solution);
    ar.Field("WrongSolution", wrongSolution);
}

void StageCountData::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    ar.Field("StageDataCount", StageDataCount);
}

}  // namespace Plume
