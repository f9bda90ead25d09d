/*
 * Registers the test types in one source file, so including the header never repeats it.
 */
#include "game/assets/AssetsTestSupport.h"

namespace Plume::Testing {
ENGINE_REGISTER_TYPE(StageAsset)
ENGINE_REGISTER_TYPE(Marker)
}  // namespace Plume::Testing
