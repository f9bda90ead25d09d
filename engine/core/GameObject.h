/*
 * Declares the scene object that owns a list of components, with typed searches over itself, its
 * children and its parents. The child and parent searches walk the Transform links and ask each
 * object on the way for a match. Component's own lookup templates are defined at the end, where
 * GameObject is complete, and forward to the owner. Returned pointers are borrowed; ownership
 * stays in the component list.
 */
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace Engine {

class Scene;

// A named thing in a scene: an active flag, a layer (0..31), a tag, one Transform and components.
// Owned by its scene; created with GameObject::Create or Instantiate.
class GameObject : public Object {
    ENGINE_TYPE(GameObject, Object, "Engine.GameObject")

public:
    GameObject();
    ~GameObject() override;

    // A new, active object at the origin in the active scene.
    static GameObject* Create(std::string name = "New Game Object");
    // First active object with that name among loaded scenes, or null.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);

    Transform* transform() const { return xform; }
    Scene* scene() const { return ownerScene; }

    bool activeSelf() const { return selfActive; }
    // The effective state, which also depends on the parents and the scene; activeSelf is just the
    // object's own flag.
    bool activeInHierarchy() const { return hierarchyActive; }
    void SetActive(bool value);

    int layer() const { return objectLayer; }
    // Out-of-range values are clamped: -3 becomes 0 and 40 becomes 31.
    void setLayer(int value) { objectLayer = value < 0 ? 0 : value > 31 ? 31 : value; }
    const std::string& tag() const { return objectTag; }
    void setTag(std::string value) { objectTag = std::move(value); }
    bool CompareTag(std::string_view t) const { return objectTag == t; }

    template <typename T>
    T* AddComponent() {
        // The cast holds because the overload returns the object just made, or null when T is a
        // Transform.
        return static_cast<T*>(AddComponent(std::make_unique<T>()));
    }
    // Adds a component of a registered type; null (logged) when the type cannot be created.
    Component* AddComponent(const TypeInfo& type);
    // Takes ownership; a null pointer or a second Transform gives null.
    Component* AddComponent(std::unique_ptr<Component> component);

    template <typename T>
    T* GetComponent() const {
        // Matches T or a type derived from it, and skips components marked for destruction.
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        // Results follow the order of the component list; with no match the vector is empty.
        std::vector<T*> out;
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // For types known only at run time: matches through the type's registered base chain.
    Component* GetComponent(const TypeInfo& type) const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;
    // Read-only view of the live list; adding a component may move its storage, so do not add
    // while iterating.
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // Path from the scene root ("Root/Child/Leaf").
    std::string Path() const;
    bool IsTemplate() const;

protected:
    void OnDestroyRequested() override;

private:
    friend class World;
    friend class Transform;
    friend class Scene;
    // Brings hierarchyActive in line with the given parent state, waking or disabling the subtree
    // through World.
    void RefreshHierarchyActive(bool parentActive);

    // Points into components, which owns the Transform.
    Transform* xform = nullptr;
    // Null until the object is placed in a scene, and while null the object cannot become active.
    Scene* ownerScene = nullptr;
    bool selfActive = true;
    bool hierarchyActive = false;  // becomes true once placed in a live scene and activated
    int objectLayer = 0;
    std::string objectTag = "Untagged";
    // Owns the components, with the Transform first since the constructor adds it.
    std::vector<std::unique_ptr<Component>> components;
};

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    // The object itself is tried before its children, so the nearest match on the first branch
    // wins.
    if (includeInactive || hierarchyActive)
        if (auto* c = GetComponent<T>()) return c;
    for (Transform* child : xform->Children())
        if (auto* c = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    // Inactive objects add nothing unless asked for, but the walk still goes through their
    // children.
    if (includeInactive || hierarchyActive)
        for (auto* c : GetComponents<T>()) out.push_back(c);
    for (Transform* child : xform->Children())
        for (auto* c : child->gameObject()->GetComponentsInChildren<T>(includeInactive)) out.push_back(c);
    return out;
}

template <typename T>
T* GameObject::GetComponentInParent() const {
    // Starts at the object itself, not its parent, and does not look at active flags.
    for (const Transform* t = xform; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

template <typename T>
T* Component::GetComponent() const {
    // A component not yet attached to an object finds nothing.
    return owner ? owner->GetComponent<T>() : nullptr;
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner ? owner->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <typename T>
T* Component::GetComponentInParent() const {
    return owner ? owner->GetComponentInParent<T>() : nullptr;
}

}  // namespace Engine
