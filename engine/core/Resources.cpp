#include "engine/core/Resources.h"

#include "engine/base/Log.h"
#include "engine/core/Runtime.h"

namespace Engine {
namespace {
// Order is priority: with both GameConfig.json and GameConfig.png present, "GameConfig" resolves
// to the .json file.
constexpr const char* Extensions[] = {".json", ".png", ".wav", ".ogg", ".ttf", ".txt"};

std::string Locate(std::string_view name) {
    for (const char* ext : Extensions) {
        std::string path = "resources/" + std::string(name) + ext;
        if (AssetDatabase::Exists(path)) return path;
    }
    return {};
}
std::vector<std::shared_ptr<ResourceRequest>>& Pending() {
    static std::vector<std::shared_ptr<ResourceRequest>> pending;
    return pending;
}

// Frame hooks end with each run, so every Initialize adds the pump again.
const bool pumpRegistered = [] {
    Runtime::RegisterResetter([] {
        static Runtime::HookId hook = 0;
        Pending().clear();
        if (hook) Runtime::RemoveFrameHook(hook);
        hook = Runtime::AddFrameHook(
            FramePhase::Update, [] { Resources::Pump(); }, 5);
    });
    return true;
}();
}  // namespace

std::shared_ptr<ResourceRequest> Resources::LoadAsync(std::string_view name) {
    auto request = std::make_shared<ResourceRequest>();
    request->name = std::string(name);
    Pending().push_back(request);
    return request;
}

void Resources::Pump() {
    // Loads started by the callers of these wait for the next pump.
    auto now = std::move(Pending());
    Pending().clear();
    for (auto& r : now) {
        const std::string path = Locate(r->name);
        if (!path.empty()) r->result = Ref<Object>(AssetDatabase::LoadAsset(path));
        // Set for a missing name too, so code waiting on the request stops waiting and finds a
        // null asset.
        r->done = true;
    }
}

Object* Resources::Load(std::string_view name) {
    std::string path = Locate(name);
    if (path.empty()) {
        Log::Warningf("Resources: no resource named '{}'", name);
        return nullptr;
    }
    return AssetDatabase::LoadAsset(path);
}

bool Resources::Exists(std::string_view name) {
    return !Locate(name).empty();
}

void Resources::UnloadAsset(Object* assetToUnload) {
    if (auto* component = dynamic_cast<Component*>(assetToUnload)) assetToUnload = component->gameObject();
    AssetDatabase::Unload(assetToUnload);
}

}  // namespace Engine
