#pragma once
#include <string>

namespace Engine {

// Identity of the running device, from the applied device profile (Screen::Apply).
class SystemInfo {
public:
    static const std::string& deviceModel();
    static const std::string& graphicsDeviceName();
};

}  // namespace Engine
