#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/rx/RefCountDisposable.h"
#include "lib/assetbundle/IDisposableResource.h"
#include "lib/foundation/core/BaseDisposable.h"

namespace Zelk::AssetBundle {

// The four handle classes and their factory. All of them dispose at most once; a handle destroyed
// without Dispose runs its unmanaged step only and never throws. What a handle owns goes with it:
// inner handles and shares are shared objects that give back what they hold when their last owner
// lets go undisposed (the library's own inner disposables act then too), so a handle that is simply
// dropped never keeps a bundle, a count or an object alive for ever.

namespace Detail {

// Runs its action once: on Dispose, or when destroyed undisposed.
class ActionDisposable final : public BaseDisposable {
public:
    explicit ActionDisposable(std::function<void()> a) : action(std::move(a)) {}
    ~ActionDisposable() override { Finalize(); }

protected:
    void DisposeUnmanaged() override {
        auto a = std::move(action);
        action = nullptr;
        if (a) a();
    }

private:
    std::function<void()> action;
};

}  // namespace Detail

// Value from `getter` until disposed, none after. Disposal (also when destroyed undisposed) calls
// `disposeAction` and drops the getter.
template <typename T>
class AnonymousDisposableResource final : public IDisposableResource<T>, public BaseDisposable {
public:
    using ValueType = ResourceValue<T>;
    AnonymousDisposableResource(std::function<void()> disposeAction, std::function<ValueType()> getter)
        : disposeAction(std::move(disposeAction)), getter(std::move(getter)) {}
    ~AnonymousDisposableResource() override { Finalize(); }
    ValueType Value() const override { return getter ? getter() : ValueType{}; }

protected:
    void DisposeUnmanaged() override {
        auto action = std::move(disposeAction);
        disposeAction = nullptr;
        getter = nullptr;
        if (action) action();
    }

private:
    std::function<void()> disposeAction;
    std::function<ValueType()> getter;
};

// A fixed value (also after disposal; an engine object reads null once destroyed). Dispose
// disposes `dispose`.
template <typename T>
class AnonymousDisposableResourceFromValue final : public IDisposableResource<T>, public BaseDisposable {
public:
    using ValueType = ResourceValue<T>;
    AnonymousDisposableResourceFromValue(Engine::Rx::DisposablePtr dispose, ValueType value)
        : dispose(std::move(dispose)), value(std::move(value)) {}
    ValueType Value() const override { return value.Get(); }

protected:
    void DisposeManaged() override {
        if (auto d = std::move(dispose)) d->Dispose();
    }

private:
    Engine::Rx::DisposablePtr dispose;
    Detail::ValueSlot<T> value;
};

// `src`'s value; Dispose disposes `src`, then calls `act`.
template <typename T>
class DisposableResourcePlusAction final : public IDisposableResource<T>, public BaseDisposable {
public:
    using ValueType = ResourceValue<T>;
    DisposableResourcePlusAction(DisposableResourcePtr<T> src, std::function<void()> act)
        : src(std::move(src)), act(std::move(act)) {}
    ValueType Value() const override { return src ? src->Value() : ValueType{}; }

protected:
    void DisposeManaged() override {
        if (src) src->Dispose();
        auto a = std::move(act);
        act = nullptr;
        if (a) a();
    }

private:
    DisposableResourcePtr<T> src;
    std::function<void()> act;
};

// A holder of `src` that hands out counted handles: `src` is disposed once the holder and every
// handle taken from it have been disposed (or dropped). The usual form: take the first handle with
// DisposeAndGetDisposableResouce, and share further handles from the holder.
template <typename T>
class RefCountDisposableResource final : public IDisposableResource<T>, public BaseDisposable {
public:
    using ValueType = ResourceValue<T>;
    explicit RefCountDisposableResource(DisposableResourcePtr<T> source)
        : src(std::move(source)), refCounter(std::make_shared<Engine::Rx::RefCountDisposable>(src)) {}

    // A holder over a handle of `val` whose disposal calls `dispose` once.
    static std::shared_ptr<RefCountDisposableResource<T>> Create(std::function<void()> dispose,
                                                                 ValueType val);

    ValueType Value() const override { return src->Value(); }
    // One more handle of the value; disposing it gives back its share.
    DisposableResourcePtr<T> GetDisposableResource();
    // One handle as above, then the holder disposed; returns the handle.
    DisposableResourcePtr<T> DisposeAndGetDisposableResouce() {
        auto handle = GetDisposableResource();
        Dispose();
        return handle;
    }
    // Disposes `src` now, whatever handles are out (they keep their value as it stands).
    void DisposeForce() { src->Dispose(); }
    // Whether the count has disposed `src`.
    bool IsDisposed() const { return refCounter->IsDisposed(); }

protected:
    void DisposeManaged() override { refCounter->Dispose(); }

private:
    DisposableResourcePtr<T> src;
    std::shared_ptr<Engine::Rx::RefCountDisposable> refCounter;
};

// Factory of the handles above.
class DisposableResource {
public:
    template <typename T>
    static std::shared_ptr<AnonymousDisposableResource<T>> Create(std::function<void()> disposeAction,
                                                                  std::function<ResourceValue<T>()> getter) {
        return std::make_shared<AnonymousDisposableResource<T>>(std::move(disposeAction), std::move(getter));
    }

    template <typename T>
    requires EngineObjectType<T>
    static std::shared_ptr<AnonymousDisposableResourceFromValue<T>> Create(Engine::Rx::DisposablePtr dispose,
                                                                           T* value) {
        return std::make_shared<AnonymousDisposableResourceFromValue<T>>(std::move(dispose), value);
    }
    template <typename T>
    requires(!EngineObjectType<T> && !EngineObjectType<std::remove_pointer_t<T>>) static std::shared_ptr<
        AnonymousDisposableResourceFromValue<T>> Create(Engine::Rx::DisposablePtr dispose, T value) {
        return std::make_shared<AnonymousDisposableResourceFromValue<T>>(std::move(dispose),
                                                                         std::move(value));
    }

    // `src`'s value; disposal disposes `src`, then calls `act`.
    template <typename R, typename T = typename R::ResourceType>
    static std::shared_ptr<DisposableResourcePlusAction<T>> DoOnDispose(std::shared_ptr<R> src,
                                                                        std::function<void()> act) {
        return std::make_shared<DisposableResourcePlusAction<T>>(DisposableResourcePtr<T>(std::move(src)),
                                                                 std::move(act));
    }

    template <typename R, typename T = typename R::ResourceType>
    static std::shared_ptr<RefCountDisposableResource<T>> RefCount(std::shared_ptr<R> src) {
        return std::make_shared<RefCountDisposableResource<T>>(DisposableResourcePtr<T>(std::move(src)));
    }

    // None for none; else a handle of `resource` whose disposal destroys it if it still exists.
    template <typename T>
    requires EngineObjectType<T>
    static std::shared_ptr<AnonymousDisposableResourceFromValue<T>> CreateDestructionUponDisposal(
        T* resource) {
        if (!resource) return nullptr;
        Engine::Ref<T> target(resource);
        auto destroyer = std::make_shared<Detail::ActionDisposable>([target] {
            if (T* alive = target.get()) Engine::Object::Destroy(alive);
        });
        return Create(std::move(destroyer), resource);
    }
};

template <typename T>
std::shared_ptr<RefCountDisposableResource<T>> RefCountDisposableResource<T>::Create(
    std::function<void()> dispose, ValueType val) {
    auto once = std::make_shared<Detail::ActionDisposable>(std::move(dispose));
    return DisposableResource::RefCount(DisposableResource::Create<T>(std::move(once), std::move(val)));
}

template <typename T>
DisposableResourcePtr<T> RefCountDisposableResource<T>::GetDisposableResource() {
    return DisposableResource::Create<T>(refCounter->GetDisposable(), src->Value());
}

}  // namespace Zelk::AssetBundle
