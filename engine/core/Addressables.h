#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AssetDatabase.h"

namespace Engine {

enum class AsyncOperationStatus { None, Succeeded, Failed };

namespace Detail {
struct AddressableOp {
    std::string address;
    AsyncOperationStatus status = AsyncOperationStatus::None;
    Ref<Object> result;
    std::string error;
    bool done = false;
    bool released = false;
    const TypeInfo* wanted = nullptr;
    std::vector<std::function<void()>> completed;
};
}  // namespace Detail

// The handle of one asynchronous load by address. Copies share the operation. Completion always
// comes from the frame loop's pump, never inside the call that started the load.
template <typename T>
class AsyncOperationHandle {
public:
    AsyncOperationHandle() = default;
    explicit AsyncOperationHandle(std::shared_ptr<Detail::AddressableOp> op) : state(std::move(op)) {}

    bool IsValid() const { return state && !state->released; }
    bool IsDone() const { return state && state->done; }
    AsyncOperationStatus Status() const { return state ? state->status : AsyncOperationStatus::None; }
    T* Result() const { return state ? dynamic_cast<T*>(state->result.get()) : nullptr; }
    // The failure's message; empty on success.
    const std::string& OperationException() const {
        static const std::string none;
        return state ? state->error : none;
    }
    // Runs when done (at the pump; at once if already done).
    void Completed(std::function<void(const AsyncOperationHandle&)> fn) const {
        if (!state || !fn) return;
        if (state->done) {
            fn(*this);
            return;
        }
        auto self = *this;
        state->completed.push_back([self, fn] { fn(self); });
    }
    const std::shared_ptr<Detail::AddressableOp>& Operation() const { return state; }

private:
    std::shared_ptr<Detail::AddressableOp> state;
};

// The addressable-asset system: assets by address, listed in "addressables.json" and "addressables/*.json"
// ({"address": "path under assets", ...}). Loads are counted per address; the asset is unloaded when
// every handle of it has been released.
class Addressables {
public:
    template <typename T>
    static AsyncOperationHandle<T> LoadAssetAsync(const std::string& address) {
        return AsyncOperationHandle<T>(Start(address, &T::StaticType()));
    }
    template <typename T>
    static void Release(const AsyncOperationHandle<T>& handle) {
        Release(handle.Operation());
    }
    static void Release(const std::shared_ptr<Detail::AddressableOp>& op);
    static bool HasAddress(const std::string& address);
    static std::string PathOf(const std::string& address);
    static int ReferenceCount(const std::string& address);

    // The frame loop's pump: completes every load requested before it.
    static void Pump();
    static size_t PendingCount();
    static void Reset();

private:
    static std::shared_ptr<Detail::AddressableOp> Start(const std::string& address, const TypeInfo* wanted);
};

}  // namespace Engine
