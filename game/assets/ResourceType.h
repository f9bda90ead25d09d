#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace Plume {

// Families of addressed object templates whose address is built from a number.
enum class ResourceType : int32_t {
    None = 0,
    Worker = 1,      // Templates/Workers/Worker{0:D2}
    WorkerBase = 2,  // Templates/WorkerBases/WorkerBase{0:D2}
    Crystal = 3,     // Templates/Crystals/Crystal{0:D3}
    World = 4,       // Templates/Worlds/World{0:D3}
};

// The address of `type` for the numbers `args` (only the first is used); empty for None and for
// values outside the table. std::invalid_argument when the format needs a number and none is given.
std::string ResourceTypeAddress(ResourceType type, std::span<const int64_t> args);

}  // namespace Plume
