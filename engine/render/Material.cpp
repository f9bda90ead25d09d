/*
 * Stores vectors by name; GetVector gives zeros for an unknown name, so only HasProperty tells an
 * unset property from a stored zero.
 */
#include "engine/render/Material.h"

namespace Engine {

void Material::SetVector(std::string_view name, Vector4 value) {
    // Searching by view first means a string is built only for a new name.
    auto it = vectors.find(name);
    if (it != vectors.end())
        it->second = value;
    else
        vectors.emplace(std::string(name), value);
}

Vector4 Material::GetVector(std::string_view name) const {
    auto it = vectors.find(name);
    return it != vectors.end() ? it->second : Vector4{};
}

bool Material::HasProperty(std::string_view name) const {
    return vectors.find(name) != vectors.end();
}

}  // namespace Engine
