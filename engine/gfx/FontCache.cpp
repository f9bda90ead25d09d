#include "engine/gfx/FontCache.h"

#include <SDL_ttf.h>

#include <algorithm>

#include "engine/base/Log.h"

namespace Engine::Gfx {

FontCache::FontCache(std::string path) : path(std::move(path)) {}

FontCache::~FontCache() {
    Clear();
    if (ttfReady) TTF_Quit();  // reference counted by SDL_ttf
}

void FontCache::SetPath(std::string newPath) {
    Clear();
    path = std::move(newPath);
}

void FontCache::Clear() {
    for (auto& [size, font] : fonts) TTF_CloseFont(font);
    fonts.clear();
    failed = false;
}

TTF_Font* FontCache::Get(int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 1, 1000);
    auto it = fonts.find({pixelSize, bold});
    if (it != fonts.end()) return it->second;
    if (failed) return nullptr;
    if (!ttfReady) {
        if (TTF_Init() != 0) {
            Log::Errorf("Font: SDL_ttf cannot start: {}", TTF_GetError());
            failed = true;
            return nullptr;
        }
        ttfReady = true;
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) {
        Log::Errorf("Font: cannot open '{}': {}", path, TTF_GetError());
        failed = true;
        return nullptr;
    }
    if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    fonts.emplace(std::make_pair(pixelSize, bold), font);
    return font;
}

}  // namespace Engine::Gfx
