#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AssetDatabase.h"

namespace Engine {

// An asynchronous load of a built-in resource. Done at a frame's update after the call that started
// it (never inside it); asset() is then the resource, or null when there is none by that name.
class ResourceRequest {
public:
    bool IsDone() const { return done; }
    bool isDone() const { return done; }
    float progress() const { return done ? 1.0f : 0.0f; }
    Object* asset() const { return result.get(); }

private:
    friend class Resources;
    std::string name;
    bool done = false;
    Ref<Object> result;
};

// Built-in resources by name: files under "resources/" in the assets folder, the name without its
// extension ("GameConfig" is resources/GameConfig.json). Null, with a logged warning, when missing.
class Resources {
public:
    static Object* Load(std::string_view name);
    template <typename T>
    static T* Load(std::string_view name) {
        return dynamic_cast<T*>(Load(name));
    }
    static bool Exists(std::string_view name);
    // Loads at the next frame's update; a missing name gives a null asset without a warning (the
    // caller says what it missed).
    static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view name);
    // Runs the loads requested before this call (the frame loop's update hook).
    static void Pump();
    // Frees a loaded resource (a component stands for its template): every Ref to it reads null,
    // and the next load reads it again from its file. Anything not loaded as a resource (null, a
    // scene object, an asset of a bundle) is left alone.
    static void UnloadAsset(Object* assetToUnload);
};

}  // namespace Engine
