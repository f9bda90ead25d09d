#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace Engine {

// A loaded scene: owns its game objects (roots and children alike) and keeps the roots in order.
// Two special scenes exist: the persistent one (objects kept across scene changes) and the
// template store (loaded templates: never awake, never updated, never found by scene queries).
class Scene {
public:
    enum class Kind { Normal, Persistent, Templates };

    Scene(std::string name, Kind kind, int handle)
        : sceneName(std::move(name)), sceneKind(kind), id(handle) {}
    const std::string& name() const { return sceneName; }
    const std::string& path() const { return filePath; }
    Kind kind() const { return sceneKind; }
    int handle() const { return id; }
    bool isLoaded() const { return loaded; }
    // Roots in order.
    const std::vector<GameObject*>& GetRootGameObjects() const { return roots; }
    int rootCount() const { return static_cast<int>(roots.size()); }
    size_t objectCount() const { return objects.size(); }

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    std::string sceneName;
    std::string filePath;
    Kind sceneKind;
    int id;
    bool loaded = true;
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<GameObject*> roots;
};

}  // namespace Engine
