#include "game/core/AssetPath.h"

#include <fmt/format.h>

namespace Plume {

std::string AssetPath::ScriptableObject::StageDataByID(int id) {
    return fmt::format("ScriptableObject/StageData/StageData_{:02d}", id);
}

}  // namespace Plume
