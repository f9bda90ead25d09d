#pragma once
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"
#include "engine/rx/IDisposable.h"

namespace Zelk::AssetBundle {

template <typename T>
concept EngineObjectType = std::is_base_of_v<Engine::Object, T>;

// What a handle of T hands out: an engine object by pointer, read through a weak handle (so it is
// null once the object is gone, never dangling); any other T by value.
template <typename T>
using ResourceValue = std::conditional_t<EngineObjectType<T>, T*, T>;

// A value together with the act of giving it back: read Value, Dispose when done. What disposal
// does (unload a bundle, destroy an object, drop a reference, nothing) is the maker's choice.
// Handles are shared objects (std::shared_ptr). Main thread only.
template <typename T>
class IDisposableResource : public virtual Engine::Rx::IDisposable {
public:
    using ResourceType = T;
    using ValueType = ResourceValue<T>;
    virtual ValueType Value() const = 0;
};

template <typename T>
using DisposableResourcePtr = std::shared_ptr<IDisposableResource<T>>;

namespace Detail {

// Holds a handed-out value: engine objects as a weak handle, everything else by value.
template <typename T, bool IsObject = EngineObjectType<T>>
class ValueSlot {
public:
    ValueSlot() = default;
    explicit ValueSlot(T v) : value(std::move(v)) {}
    T Get() const { return value; }

private:
    T value{};
};

template <typename T>
class ValueSlot<T, true> {
public:
    ValueSlot() = default;
    explicit ValueSlot(T* object) : ref(object) {}
    T* Get() const { return ref.get(); }

private:
    Engine::Ref<T> ref;
};

}  // namespace Detail

}  // namespace Zelk::AssetBundle
