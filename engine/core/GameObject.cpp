/*
 * Creates game objects, finds them by name or tag, and manages their components and active state.
 * An object holds its own flags and component list, while World does the waking, disabling and
 * queued destruction that follow from a change. Objects in a template scene keep their flags but
 * are never activated from here.
 */
#include "engine/core/GameObject.h"

#include "engine/base/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace Engine {

ENGINE_REGISTER_TYPE(GameObject)

GameObject::GameObject() {
    // The Transform is made with the object and is first in the list, so xform is set from the
    // start.
    auto t = std::make_unique<Transform>();
    xform = t.get();
    t->owner = this;
    components.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    GameObject* go = World::NewObject(World::ActiveScene(), std::move(name));
    // Placement in the scene comes first, since activation depends on the owning scene.
    World::Activate(go);
    return go;
}

namespace {
GameObject* FindIn(Transform* t, std::string_view name, bool byTag) {
    GameObject* go = t->gameObject();
    // Searches depth first, a parent before its children, and passes over objects already marked
    // for destruction.
    if (go->activeInHierarchy() && !go->IsDestroyRequested() && (byTag ? go->tag() : go->name()) == name)
        return go;
    for (Transform* c : t->Children())
        if (GameObject* f = FindIn(c, name, byTag)) return f;
    return nullptr;
}
GameObject* FindAll(std::string_view name, bool byTag) {
    for (auto& scene : World::Scenes()) {
        if (scene->kind() == Scene::Kind::Templates) continue;
        for (GameObject* root : scene->GetRootGameObjects())
            if (GameObject* f = FindIn(root->transform(), name, byTag)) return f;
    }
    return nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view name) {
    return FindAll(name, false);
}
GameObject* GameObject::FindWithTag(std::string_view tag) {
    return FindAll(tag, true);
}

void GameObject::SetActive(bool value) {
    if (selfActive == value) return;
    selfActive = value;
    // Without a live scene only the flag is stored.
    if (!ownerScene || ownerScene->kind() == Scene::Kind::Templates) return;
    if (value) {
        World::Activate(this);
    } else {
        World::DeactivateSubtree(this);
    }
}

void GameObject::RefreshHierarchyActive(bool parentActive) {
    // Waking needs an active parent, the own flag and a live scene; World is called only when the
    // result differs from the current state.
    bool should = parentActive && selfActive && ownerScene && ownerScene->kind() != Scene::Kind::Templates;
    if (should && !hierarchyActive) World::ActivateSubtree(this);
    if (!should && hierarchyActive) World::DeactivateSubtree(this);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    // Abstract or unrelated types stop here, before anything is built.
    if (!type.factory || !type.IsSubclassOf(Component::StaticType())) {
        Log::Errorf("AddComponent: {} cannot be added to '{}'", type.fullName, name());
        return nullptr;
    }
    std::unique_ptr<Object> made = type.factory();
    auto* c = dynamic_cast<Component*>(made.get());
    if (!c) return nullptr;
    // Ownership moves to a Component pointer; keeping it in both would delete the object twice.
    made.release();
    return AddComponent(std::unique_ptr<Component>(c));
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    if (dynamic_cast<Transform*>(component.get())) {
        Log::Errorf("AddComponent: '{}' already has a Transform", name());
        return nullptr;
    }
    Component* c = component.get();
    // The owner must be set before World hears of the component, since Awake may run at once on an
    // active object.
    c->owner = this;
    components.push_back(std::move(component));
    World::OnComponentAdded(c);
    return c;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components)
        if (c->GetType().IsSubclassOf(type) && !c->IsDestroyRequested()) return c.get();
    return nullptr;
}

std::string GameObject::Path() const {
    std::string path = name();
    // Walks upward and prepends each parent: Leaf, then Child/Leaf, then Root/Child/Leaf.
    for (Transform* p = xform->parent(); p; p = p->parent()) path = p->gameObject()->name() + "/" + path;
    return path;
}

bool GameObject::IsTemplate() const {
    return ownerScene && ownerScene->kind() == Scene::Kind::Templates;
}

void GameObject::OnDestroyRequested() {
    World::QueueDestroy(this);
}

}  // namespace Engine
