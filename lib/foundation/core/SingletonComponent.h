#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "lib/foundation/core/TypeFullName.h"

// Base of scene components of which one instance per type is registered, reached as T::Instance().
// T derives from SingletonComponent<T>. The registration is a weak handle: it reads null once the
// registered component is destroyed. Main thread only.
template <typename T>
class SingletonComponent : public Engine::Behaviour {
    ENGINE_TYPE(SingletonComponent<T>, Engine::Behaviour, "SingletonComponent")

public:
    // The registered instance, or null. Never creates one.
    static T* Instance() { return instance.get(); }

    // Registers a new component on a persistent object named after T's full name, unless one is
    // registered already. Returns the registered instance.
    static T* CreateInstance() {
        if (T* existing = instance.get()) return existing;
        Engine::GameObject* go = Engine::GameObject::Create(Zelk::TypeFullName<T>());
        T* component = go->AddComponent<T>();
        instance = Engine::Ref<T>(component);
        Engine::DontDestroyOnLoad(go);
        return component;
    }

    // Overrides call the base first.
    void Awake() override {
        if (!instance) instance = Engine::Ref<T>(static_cast<T*>(this));
    }
    void OnDestroy() override { Unregister(); }
    ~SingletonComponent() override { Unregister(); }

protected:
    SingletonComponent() = default;

private:
    // Also from the destructor: objects torn down without callbacks must not stay registered.
    void Unregister() {
        if (instance.handle() == handle()) instance.reset();
    }

    static inline Engine::Ref<T> instance;
};
