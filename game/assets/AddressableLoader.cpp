/*
 * Maintains the two tables behind the asset cache: the kept object with its load operations, and a
 * reference count, both by address. A successful LoadAsset calls Record and then
 * IncrementReferenceCount, so two loads of one address make one entry with two operations and a
 * count of 2. Release gives all the operations of an entry back together, once the count is used
 * up or when forced.
 */
#include "game/assets/AddressableLoader.h"

namespace Plume {

void AddressableLoader::Record(const std::string& resourceName, Engine::Object* object, Operation load) {
    // For an address already kept, try_emplace changes nothing and added is false, so the first
    // object stays.
    auto [it, added] = loadedDict.try_emplace(resourceName);
    if (added) it->second.object = Engine::Ref<Engine::Object>(object);
    // Later loads share the kept object; holding their loads keeps the engine's count in step with
    // ours, so the asset really goes when the entry does.
    it->second.loads.push_back(std::move(load));
}

void AddressableLoader::Release(const std::string& resourceName, bool isForceRelease) {
    if (!isForceRelease) {
        auto count = referenceCounterDict.find(resourceName);
        if (count == referenceCounterDict.end()) return;
        // Never below 0: an extra release must not swallow the next load's reference.
        if (count->second > 0) --count->second;
        // From a count of 2, the first release stops here at 1 and the second goes on to free the
        // entry. The count itself stays in its table at 0.
        if (count->second > 0) return;
    }
    auto entry = loadedDict.find(resourceName);
    if (entry == loadedDict.end()) return;
    // The operations are given back before the erase, which destroys the list holding them.
    for (auto& load : entry->second.loads) Engine::Addressables::Release(load);
    loadedDict.erase(entry);
}

void AddressableLoader::ReleaseAll() {
    for (auto& [address, entry] : loadedDict)
        for (auto& load : entry.loads) Engine::Addressables::Release(load);
    loadedDict.clear();
    // Counts go too, unlike in a forced Release, so the next load of any address starts again from
    // 1.
    referenceCounterDict.clear();
}

void AddressableLoader::IncrementReferenceCount(const std::string& resourceName) {
    ++referenceCounterDict.try_emplace(resourceName, 0).first->second;
}

std::string AddressableLoader::GetDebugLogs() const {
    std::string text = "[LoadedData]\n";
    for (auto& [address, entry] : loadedDict) text += address + "\n";
    text += "\n[ReferenceCount]\n";
    for (auto& [address, count] : referenceCounterDict)
        text += address + " : " + std::to_string(count) + "\n";
    return text;
}

Engine::Object* AddressableLoader::LoadedObject(const std::string& resourceName) const {
    auto it = loadedDict.find(resourceName);
    return it == loadedDict.end() ? nullptr : it->second.object.get();
}

int32_t AddressableLoader::ReferenceCount(const std::string& resourceName) const {
    auto it = referenceCounterDict.find(resourceName);
    return it == referenceCounterDict.end() ? 0 : it->second;
}

void AddressableLoader::CancelOnDestroy(
    Engine::GameObject* lifeObj, const std::shared_ptr<Engine::Tasks::CancellationTokenSource>& source) {
    if (!lifeObj || lifeObj->IsDestroyRequested()) {
        source->Cancel();
        return;
    }
    // Held weakly so that the binding does not prolong the source's life: once the load's task
    // lets go of it, the second callback returns true and the first has nothing to cancel.
    std::weak_ptr<Engine::Tasks::CancellationTokenSource> weak = source;
    lifeObj->transform()->BindToLifetime(
        [weak] {
            if (auto s = weak.lock()) s->Cancel();
        },
        [weak] { return weak.expired(); });
}

}  // namespace Plume
