#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Serialize.h"

namespace Engine {

// Builds game objects from their JSON form (scene files, template files, Instantiate copies).
//
// An object entry: {"name", "active", "layer", "tag", "position", "rotation", "scale",
//   "components": [{"type": "Dotted.Name", "fields": {...}}], "children": [...]}
// or a nested template: {"template": "templates/X.json", "name"?, "active"?, "position"?, ...}.
// References in fields: {"ref": "Root/Child"} (+ "component": "Dotted.Name"), {"template": path},
// {"asset": path}, and internally {"local": id, "c": index} and {"handle": [index, generation]}.
// Faults (unknown component, bad field, unresolved reference) are logged with the file, the object
// and the field; the piece is skipped and the build goes on.
class ObjectBuilder {
public:
    // Builds the entries as roots of `scene` (or under `parent`), resolves references, and does not
    // activate anything. Returns the roots built.
    static std::vector<GameObject*> Build(const Json& entries, Scene* scene, Transform* parent,
                                          const std::string& file);
    // The JSON form of a live subtree, with references inside it written as local ids.
    static Json Capture(GameObject* root);
    // Copies a live or template object into `scene` under `parent`, not activated.
    static GameObject* Clone(GameObject* original, Scene* scene, Transform* parent);
};

// Copies an object (a template or a live one) with its children and components; references inside
// the copy point into the copy, references outside stay. The copy is active (if the original is)
// and awake before this returns, named "<name>(Clone)", in the active scene unless parented.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, Vector3 position, float rotation, Transform* parent = nullptr);
template <typename T>
T* Instantiate(T* component, Transform* parent = nullptr) {
    if (!component) return nullptr;
    GameObject* copy = Instantiate(component->gameObject(), parent);
    return copy ? copy->template GetComponent<T>() : nullptr;
}

// Marks a root object (and its children) as kept across scene changes.
void DontDestroyOnLoad(GameObject* object);
inline void DontDestroyOnLoad(Component* c) {
    if (c) DontDestroyOnLoad(c->gameObject());
}

}  // namespace Engine
