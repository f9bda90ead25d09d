/*
 * Reads the device names from the profile Screen holds; nothing is cached here.
 */
#include "engine/platform/SystemInfo.h"

#include "engine/platform/Screen.h"

namespace Engine {

const std::string& SystemInfo::deviceModel() {
    return Screen::profile().model;
}
const std::string& SystemInfo::graphicsDeviceName() {
    return Screen::profile().gpu;
}

}  // namespace Engine
