#include "engine/core/RuntimeAsset.h"

#include <unordered_map>

#include "engine/core/World.h"

namespace Engine {
namespace {
// Keyed by instance id: looking an asset up never touches a deleted object.
std::unordered_map<int, std::unique_ptr<RuntimeAsset>>& Store() {
    static std::unordered_map<int, std::unique_ptr<RuntimeAsset>> store;
    return store;
}
}  // namespace

RuntimeAsset* RuntimeAsset::Adopt(std::unique_ptr<RuntimeAsset> asset) {
    if (!asset) return nullptr;
    RuntimeAsset* raw = asset.get();
    Store()[raw->GetInstanceID()] = std::move(asset);
    return raw;
}

bool RuntimeAsset::InStore(const Object* asset) {
    if (!asset) return false;
    auto it = Store().find(asset->GetInstanceID());
    return it != Store().end() && it->second.get() == asset;
}

size_t RuntimeAsset::StoreCount() {
    return Store().size();
}

void RuntimeAsset::OnDestroyRequested() {
    World::QueueDestroy(this);
}

bool RuntimeAsset::DestroyStored(Object* asset) {
    if (!InStore(asset)) return false;
    // Taken out first, so a destructor that reaches the store sees it without this entry.
    auto node = Store().extract(asset->GetInstanceID());
    node.mapped().reset();
    return true;
}

void RuntimeAsset::ClearStore() {
    auto all = std::move(Store());
    Store().clear();
    all.clear();
}

}  // namespace Engine
