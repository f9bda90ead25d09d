#pragma once
#include <string>

namespace Plume {

// Addresses of data assets and sounds.
struct AssetPath {
    struct ScriptableObject {
        static std::string Common(const std::string& assetName) {
            return "ScriptableObject/Common/" + assetName;
        }
        static std::string Game(const std::string& assetName) { return "ScriptableObject/Game/" + assetName; }
        // "ScriptableObject/StageData/StageData_" plus the id in decimal, at least two digits.
        static std::string StageDataByID(int id);
        static std::string StageCountData() { return "ScriptableObject/StageData/StageCountData"; }
    };
    struct Sound {
        static std::string SE(const std::string& assetName) { return "Sound/SE/" + assetName; }
        static std::string BGM(const std::string& assetName) { return "Sound/BGM/" + assetName; }
    };
};

}  // namespace Plume
