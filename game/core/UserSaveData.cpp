#include "game/core/UserSaveData.h"

namespace Plume {

void UserSaveData::SetDefault() {
    stageID = DefaultStageID;
}

void UserSaveData::SetStageID(int value) {
    stageID = value;
}

void UserSaveData::Serialize(Engine::Archive& ar) {
    ar.Field("stageID", stageID);
}

}  // namespace Plume
