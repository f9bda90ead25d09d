#pragma once

namespace Plume {

enum class SoundType { BGM = 0, SE = 1, Environment = 2 };

// "BGM", "SE", "Environment"; "Unknown" for other values.
const char* ToString(SoundType type);

}  // namespace Plume
