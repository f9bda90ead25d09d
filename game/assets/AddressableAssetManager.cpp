#include "game/assets/AddressableAssetManager.h"

#include "engine/base/Log.h"

namespace Plume {

void AddressableAssetManager::LogLoadFailure(const std::string& assetPath) {
    Engine::Log::Error("Addressableのロードに失敗しました path = " + assetPath);
}

}  // namespace Plume
