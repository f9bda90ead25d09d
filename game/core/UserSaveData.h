#pragma once
#include "engine/core/Serialize.h"
#include "lib/foundation/save/JsonSaveData.h"

namespace Plume {

// The player's progress: the reached stage (1 before any clear, +1 per cleared stage; not capped by
// the authored stages). Stored encrypted as one settings entry; callers Save() after each change.
// Main thread only.
class UserSaveData : public Zelk::JsonSaveData<UserSaveData> {
public:
    static constexpr const char* TypeFullName = "Plume.UserSaveData";
    static constexpr int DefaultStageID = 1;
    // The highest stage a stored record may hold: one more must still fit in an int.
    static constexpr int MaxStageID = 2147483646;

    int StageID() const { return stageID; }
    void SetDefault();
    // Takes the value as given (no range check).
    void SetStageID(int stageID);

    // Reading clamps a stored stage outside 1 .. MaxStageID to the nearest one, with a warning.
    void Serialize(Engine::Archive& ar);

private:
    int stageID = DefaultStageID;
};

}  // namespace Plume
