/*
 * Builds the numbered stage address; id 3 gives "ScriptableObject/StageData/StageData_03", and 120
 * keeps all three digits.
 */
#include "game/core/AssetPath.h"

#include "lib/foundation/core/StringFormat.h"

namespace Plume {

std::string AssetPath::ScriptableObject::StageDataByID(int id) {
    return Zelk::StringFormat("ScriptableObject/StageData/StageData_{0:D2}", id);
}

}  // namespace Plume
