#include "engine/platform/Haptics.h"

namespace Engine {

void Haptics::Vibrate(int) {}

}  // namespace Engine
