#pragma once
#include <cstdint>

namespace Zelk {

// Coarse performance class of a device (the type keeps its published name); higher is faster.
enum class Spec : int32_t { Low = 0, Medium = 1, High = 2 };

}  // namespace Zelk
