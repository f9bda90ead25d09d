/*
 * Holds the fixed table of devices that can be imitated, and looks them up or prints them. The
 * default, the search and the list lines all draw on the one table that All builds on first use,
 * so the pointers and references handed out stay valid.
 */
#include "engine/platform/DeviceProfile.h"

#include <fmt/format.h>

namespace Engine {

// Values follow the order of the struct's fields. The safe area of phone-notch loses 141 pixels on
// the left and right and 63 at the bottom: 2532 - 282 = 2250 wide and 1170 - 63 = 1107 high.
const std::vector<DeviceProfile>& DeviceProfile::All() {
    // GPU names follow what real drivers report, with the model number as the first digit run
    // (the performance check reads it), and cover several vendors and tiers.
    static const std::vector<DeviceProfile> profiles = {
        {"desktop",
         1334,
         750,
         {0, 0, 1334, 750},
         RuntimePlatform::LinuxEditor,
         "Linux Desktop",
         "llvmpipe (LLVM 15.0.6, 256 bits)",
         96},
        {"phone",
         1920,
         1080,
         {0, 0, 1920, 1080},
         RuntimePlatform::Android,
         "Google Pixel 4",
         "Adreno (TM) 640",
         444},
        {"phone-notch",
         2532,
         1170,
         {141, 63, 2532 - 2 * 141, 1170 - 63},
         RuntimePlatform::IPhonePlayer,
         "iPhone13,2",
         "Apple A14 GPU",
         460},
        {"tablet",
         2048,
         1536,
         {0, 0, 2048, 1536},
         RuntimePlatform::Android,
         "Samsung SM-T830",
         "Mali-G72 MP3",
         287},
        {"wide",
         2400,
         1080,
         {0, 0, 2400, 1080},
         RuntimePlatform::Android,
         "Xiaomi M2006C3MG",
         "PowerVR Rogue GE8320",
         405},
    };
    return profiles;
}

const DeviceProfile& DeviceProfile::Default() {
    // Relies on the desktop entry staying first in the table.
    return All().front();
}

const DeviceProfile* DeviceProfile::Find(std::string_view name) {
    for (const auto& p : All()) {
        // The match is exact, including case.
        if (p.name == name) return &p;
    }
    return nullptr;
}

std::string DeviceProfile::ListLine() const {
    // The casts print the safe area as whole numbers, dropping any fraction.
    return fmt::format("{} {}x{} safe={},{},{},{} platform={} gpu=\"{}\"", name, width, height,
                       static_cast<int>(safeArea.x), static_cast<int>(safeArea.y),
                       static_cast<int>(safeArea.width), static_cast<int>(safeArea.height),
                       ToString(platform), gpu);
}

}  // namespace Engine
