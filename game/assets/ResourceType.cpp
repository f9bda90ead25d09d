#include "game/assets/ResourceType.h"

#include <stdexcept>

namespace Plume {
namespace {

struct Format {
    const char* prefix;
    int digits;
};

// Zero-padded to `digits`, the sign in front of the padding (as "D2" does: -7 -> "-07").
std::string Padded(int64_t value, int digits) {
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string text = std::to_string(magnitude);
    if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
    return value < 0 ? "-" + text : text;
}

}  // namespace

std::string ResourceTypeAddress(ResourceType type, std::span<const int64_t> args) {
    Format format{nullptr, 0};
    switch (type) {
        case ResourceType::Worker: format = {"Templates/Workers/Worker", 2}; break;
        case ResourceType::WorkerBase: format = {"Templates/WorkerBases/WorkerBase", 2}; break;
        case ResourceType::Crystal: format = {"Templates/Crystals/Crystal", 3}; break;
        case ResourceType::World: format = {"Templates/Worlds/World", 3}; break;
        default: return {};
    }
    if (args.empty())
        throw std::invalid_argument("ResourceType " + std::to_string(static_cast<int32_t>(type)) +
                                    " needs a number for its address");
    return format.prefix + Padded(args.front(), format.digits);
}

}  // namespace Plume
