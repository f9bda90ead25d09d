#include "engine/gfx/TextureCache.h"

namespace Engine::Gfx {

Texture TextureCache::Get(const std::string& path) {
    auto it = textures.find(path);
    if (it != textures.end()) return it->second;
    // Failures are kept too, so a missing file is reported once rather than every frame.
    Texture loaded = Texture::Load(renderer, path);
    textures.emplace(path, loaded);
    return loaded;
}

}  // namespace Engine::Gfx
