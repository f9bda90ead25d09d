#pragma once
#include <string_view>
#include <vector>

#include "lib/foundation/config/GpuData.h"
#include "lib/foundation/config/PerformanceClass.h"

namespace Zelk {

// A coarse performance class of the device, judged from its graphics device name. Main thread only.
class PerformanceChecker {
public:
    // CheckGpu over the running device's graphics name and the configuration's Android table.
    static Spec GetSpec();
    // The highest spec among entries whose pattern matches the start of `deviceName` and whose model
    // number the device reaches; the device's model number is the first digit run of its name.
    // Low when the configuration asset is unavailable, when a matching name has no digits (or a
    // number beyond 32 bits), or when nothing matches. An entry whose pattern is not a valid
    // regular expression is logged and skipped.
    static Spec CheckGpu(std::string_view deviceName, const std::vector<GpuData>& gpuList);
};

}  // namespace Zelk
