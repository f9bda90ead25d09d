/*
 * Builds an asset address by choosing the family's format in a switch and filling in the first
 * number, so Crystal with 7 gives "Templates/Crystals/Crystal007".
 */
#include "game/assets/ResourceType.h"

#include <stdexcept>

#include "lib/foundation/core/StringFormat.h"

namespace Plume {

std::string ResourceTypeAddress(ResourceType type, std::span<const int64_t> args) {
    const char* format = nullptr;
    switch (type) {
        case ResourceType::Worker:
            format = "Templates/Workers/Worker{0:D2}";
            break;
        case ResourceType::WorkerBase:
            format = "Templates/WorkerBases/WorkerBase{0:D2}";
            break;
        case ResourceType::Crystal:
            format = "Templates/Crystals/Crystal{0:D3}";
            break;
        case ResourceType::World:
            format = "Templates/Worlds/World{0:D3}";
            break;
        default:
            // Returns before the check for a number, so None gives an empty address even with no
            // arguments instead of throwing.
            return {};
    }
    if (args.empty())
        throw std::invalid_argument("ResourceType " + std::to_string(static_cast<int32_t>(type)) +
                                    " needs a number for its address");
    return Zelk::StringFormat(format, args.front());
}

}  // namespace Plume
