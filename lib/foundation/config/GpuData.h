#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Serialize.h"
#include "lib/foundation/config/PerformanceClass.h"

namespace Zelk {

// One row of a GPU performance table: devices whose graphics name starts with the pattern
// `gpuName` (a regular expression) and whose model number is at least `modelNumber` reach `spec`.
struct GpuData {
    Spec spec = Spec::Low;
    std::string gpuName;
    int32_t modelNumber = 0;

    GpuData() = default;
    GpuData(Spec s, std::string name, int32_t model)
        : spec(s), gpuName(std::move(name)), modelNumber(model) {}

    void Serialize(Engine::Archive& ar) {
        ar.Field("spec", spec);
        ar.Field("gpuName", gpuName);
        ar.Field("modelNumber", modelNumber);
    }
};

}  // namespace Zelk
