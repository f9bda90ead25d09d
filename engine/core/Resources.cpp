#include "engine/core/Resources.h"

#include "engine/base/Log.h"

namespace Engine {
namespace {
constexpr const char* Extensions[] = {".json", ".png", ".wav", ".ogg", ".ttf", ".txt"};

std::string Locate(std::string_view name) {
    for (const char* ext : Extensions) {
        std::string path = "resources/" + std::string(name) + ext;
        if (AssetDatabase::Exists(path)) return path;
    }
    return {};
}
}  // namespace

Object* Resources::Load(std::string_view name) {
    std::string path = Locate(name);
    if (path.empty()) {
        Log::Warningf("Resources: no resource named '{}'", name);
        return nullptr;
    }
    return AssetDatabase::LoadAsset(path);
}

bool Resources::Exists(std::string_view name) { return !Locate(name).empty(); }

}  // namespace Engine
