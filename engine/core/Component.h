#pragma once
#include <functional>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class GameObject;
class Transform;
class Collider;

// Something attached to a game object. Owned by its game object.
class Component : public Object {
    ENGINE_TYPE(Component, Object, "Engine.Component")

public:
    ~Component() override;
    GameObject* gameObject() const { return owner; }
    Transform* transform() const;
    // Shortcuts to the owner's components (defined in GameObject.h).
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;
    bool CompareTag(std::string_view tag) const;

    // Runs `onDestroy` when the component is destroyed (or its object is): ends subscriptions bound
    // to it. `ended`, when given, tells that the binding has nothing left to end (its subscription
    // finished first); such bindings are dropped from time to time, so a component that lives across
    // scenes does not keep one per subscription it ever had.
    void BindToLifetime(std::function<void()> onDestroy, std::function<bool()> ended = {});
    // Bindings held now (tests and diagnostics).
    size_t LifetimeBindingCount() const { return lifetimeEnders.size(); }

protected:
    void OnDestroyRequested() override;

    GameObject* owner = nullptr;

private:
    friend class GameObject;
    friend class World;
    struct LifetimeBinding {
        std::function<void()> onDestroy;
        std::function<bool()> ended;
    };
    std::vector<LifetimeBinding> lifetimeEnders;
    size_t pruneAt = 16;  // bindings held when finished ones are dropped next
    void EndLifetime();
};

// A component with an enabled flag and the lifecycle hooks. The frame loop calls them in this order:
// Awake and OnEnable when the object first becomes active (at once when it already is); Start on the
// frame after, before that frame's first Update; then FixedUpdate (per physics step), Update and
// LateUpdate each frame while active and enabled; OnDisable and OnDestroy at the end.
class Behaviour : public Component {
    ENGINE_TYPE(Behaviour, Component, "Engine.Behaviour")

public:
    bool enabled() const { return isEnabled; }
    void setEnabled(bool value);
    // Enabled, and its object is active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool HasStarted() const { return started; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
    virtual void OnCollisionEnter(Collider*) {}
    // Immediate-mode GUI pass of debug overlays (between the world render and present).
    virtual void OnGUI() {}
    // Set by types that override OnGUI, so the loop only visits those.
    virtual bool WantsGUI() const { return false; }

    void Serialize(Archive& ar) override;

private:
    friend class World;
    friend class GameObject;
    bool isEnabled = true;
    bool awoken = false;
    bool started = false;
    bool enabledCalled = false;  // OnEnable ran without a matching OnDisable
    bool startQueued = false;
    int updateSlot = -1;  // index in the world's update list, -1 when not listed
};

}  // namespace Engine
