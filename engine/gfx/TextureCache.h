#pragma once
#include <string>
#include <unordered_map>

#include "engine/gfx/Texture.h"

namespace Engine::Gfx {

// Textures loaded from files, one per path for the Renderer's life. A path that failed to load is
// remembered (and logged once) until Clear(). Main thread only.
class TextureCache {
public:
    explicit TextureCache(Renderer& renderer) : renderer(renderer) {}

    Texture Get(const std::string& path);
    bool Contains(const std::string& path) const { return textures.count(path) != 0; }
    size_t Count() const { return textures.size(); }
    void Clear() { textures.clear(); }

private:
    Renderer& renderer;
    std::unordered_map<std::string, Texture> textures;
};

}  // namespace Engine::Gfx
