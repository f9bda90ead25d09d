#include "game/core/UserSaveData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/base/Log.h"

namespace Plume {

void UserSaveData::SetDefault() {
    stageID = DefaultStageID;
}

void UserSaveData::SetStageID(int value) {
    stageID = value;
}

void UserSaveData::Serialize(Engine::Archive& ar) {
    if (ar.IsWriting() || !ar.Node().is_object()) return ar.Field("stageID", stageID);
    const auto it = ar.Node().find("stageID");
    if (it == ar.Node().end()) return;
    // Read wide, so that a stored number past the int range is seen as such and not wrapped.
    long double wide;
    if (it->is_number_unsigned())
        wide = static_cast<long double>(it->get<uint64_t>());
    else if (it->is_number_integer())
        wide = static_cast<long double>(it->get<int64_t>());
    else if (it->is_number_float() && std::isfinite(it->get<double>()) &&
             std::trunc(it->get<double>()) == it->get<double>())
        wide = it->get<double>();
    else
        return ar.Field("stageID", stageID);  // not a whole number: the archive reports it
    const long double nearest = std::clamp<long double>(wide, DefaultStageID, MaxStageID);
    stageID = static_cast<int>(nearest);
    if (nearest != wide)
        Engine::Log::Warningf(
            "Plume.UserSaveData: the saved stage {} is outside 1 to {}; playing from stage {}", it->dump(),
            MaxStageID, stageID);
}

}  // namespace Plume
