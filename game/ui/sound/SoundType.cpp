/*
 * Maps each sound kind to fixed text; without a default case, values outside the enum reach the
 * final return.
 */
#include "game/ui/sound/SoundType.h"

namespace Plume {

const char* ToString(SoundType type) {
    switch (type) {
        case SoundType::BGM:
            return "BGM";
        case SoundType::SE:
            return "SE";
        case SoundType::Environment:
            return "Environment";
    }
    return "Unknown";
}

}  // namespace Plume
