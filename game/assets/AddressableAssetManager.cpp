#include "game/assets/AddressableAssetManager.h"

#include "engine/base/Log.h"

namespace Plume {

void AddressableAssetManager::LogLoadFailure(const std::string& assetPath) {
    // English first, for every reader of the log; the Japanese text is the original wording.
    Engine::Log::Error("Addressable load failed (Addressableのロードに失敗しました) path = " + assetPath);
}

}  // namespace Plume
