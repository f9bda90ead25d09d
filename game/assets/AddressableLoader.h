#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Addressables.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tasks/AsyncOperation.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/CancellationTokenSource.h"
#include "engine/tasks/Task.h"
#include "game/assets/AddressableLoadException.h"
#include "lib/foundation/core/SingletonClass.h"

namespace Plume {

// A reference-counted cache of assets loaded by address. Each successful load counts one reference
// of its address and the first loaded object of an address is kept until released. Main thread only;
// lives for the process (Instance()).
class AddressableLoader : public SingletonClass<AddressableLoader> {
public:
    AddressableLoader() = default;

    // Loads the address as T; for a component type, loads the template object and returns its T.
    // Fails with AddressableLoadException, or OperationCanceledException when token fires first;
    // a failed or abandoned load changes nothing and gives its load back.
    template <typename T>
    Engine::Tasks::Task<T*> LoadAsset(std::string resourceName, Engine::Tasks::CancellationToken token = {}) {
        using Loaded = std::conditional_t<std::is_base_of_v<Engine::Component, T>, Engine::GameObject, T>;
        auto handle = Engine::Addressables::LoadAssetAsync<Loaded>(resourceName);
        PendingLoad pending(handle.Operation());
        Loaded* object = co_await Engine::Tasks::WithCancellation(handle, token);
        if (handle.Status() != Engine::AsyncOperationStatus::Succeeded || !object)
            throw AddressableLoadException(resourceName, handle.OperationException());
        T* result = nullptr;
        if constexpr (std::is_base_of_v<Engine::Component, T>) {
            result = object->template GetComponent<T>();
            if (!result)
                throw AddressableLoadException(resourceName, "The template at '" + resourceName +
                                                                 "' has no " + T::StaticType().fullName +
                                                                 " component");
        } else {
            result = object;
        }
        Record(resourceName, object, pending.Take());
        IncrementReferenceCount(resourceName);
        co_return result;
    }

    // The same, cancelled when lifeObj is destroyed (at once when it is null or already going).
    template <typename T>
    Engine::Tasks::Task<T*> LoadAsset(Engine::GameObject* lifeObj, std::string resourceName) {
        auto source = std::make_shared<Engine::Tasks::CancellationTokenSource>();
        CancelOnDestroy(lifeObj, source);
        co_return co_await LoadAsset<T>(std::move(resourceName), source->Token());
    }

    // Drops one reference; at 0 (or when forced) the kept object is given back to the addressable
    // system. A forced release leaves the count as it is.
    void Release(const std::string& resourceName, bool isForceRelease);
    // Gives back every kept object and empties both tables.
    void ReleaseAll();
    // Adds one reference, creating the count at 0 first.
    void IncrementReferenceCount(const std::string& resourceName);

    // "[LoadedData]\n", one address per line, "\n", "[ReferenceCount]\n", "address : count\n" lines.
    std::string GetDebugLogs() const;

    bool IsLoaded(const std::string& resourceName) const { return loadedDict.count(resourceName) > 0; }
    // The kept object (a template for component loads), or null.
    Engine::Object* LoadedObject(const std::string& resourceName) const;
    // 0 when the address has no count.
    int32_t ReferenceCount(const std::string& resourceName) const;

private:
    using Operation = std::shared_ptr<Engine::Detail::AddressableOp>;

    // Gives the load back unless it was taken into the tables (failure, cancellation, a task dropped).
    class PendingLoad {
    public:
        explicit PendingLoad(Operation op) : op(std::move(op)) {}
        PendingLoad(const PendingLoad&) = delete;
        PendingLoad& operator=(const PendingLoad&) = delete;
        ~PendingLoad() {
            if (op) Engine::Addressables::Release(op);
        }
        Operation Take() { return std::move(op); }

    private:
        Operation op;
    };

    struct Entry {
        Engine::Ref<Engine::Object> object;
        // Every load of the address made while it is kept: all are given back together.
        std::vector<Operation> loads;
    };

    void Record(const std::string& resourceName, Engine::Object* object, Operation load);
    static void CancelOnDestroy(Engine::GameObject* lifeObj,
                                const std::shared_ptr<Engine::Tasks::CancellationTokenSource>& source);

    std::map<std::string, Entry> loadedDict;
    std::map<std::string, int32_t> referenceCounterDict;
};

}  // namespace Plume
