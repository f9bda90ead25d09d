#pragma once
#include <string>
#include <string_view>

#include "engine/core/AssetDatabase.h"

namespace Engine {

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
};

}  // namespace Engine
