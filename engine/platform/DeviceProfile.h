#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/platform/Application.h"

namespace Engine {

// A device the game can pretend to run on (--device): its screen, safe area and identity.
struct DeviceProfile {
    std::string name;
    int width = 0;  // screen pixels, landscape
    int height = 0;
    Rect safeArea;  // screen pixels, origin bottom-left, y up
    RuntimePlatform platform = RuntimePlatform::LinuxEditor;
    std::string model;  // device model name
    std::string gpu;    // graphics device name
    float dpi = 96;

    // The built-in profiles, the default ("desktop") first. The references live for the whole run.
    static const std::vector<DeviceProfile>& All();
    static const DeviceProfile& Default();
    // nullptr when no profile has that name.
    static const DeviceProfile* Find(std::string_view name);

    // One line of --device list: NAME WIDTHxHEIGHT safe=X,Y,W,H platform=P gpu="G"
    std::string ListLine() const;
};

}  // namespace Engine
