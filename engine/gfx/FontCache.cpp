/*
 * Opens fonts on first request and keeps one handle per size and bold flag. Get starts SDL_ttf,
 * loads the file's bytes once through FontFile, then opens each new size from those same bytes in
 * memory. A failure sets a flag that makes later requests for sizes not yet open return null
 * without another try, until Clear or SetPath resets it.
 */
#include "engine/gfx/FontCache.h"

#include <SDL_ttf.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/gfx/FontFile.h"
#include "engine/gfx/FontLookup.h"

namespace Engine::Gfx {

namespace {

// The fallback path is returned without checking that it exists; a missing file shows up later,
// when Get loads it.
std::string Installed(const char* family, const char* debianPath) {
    std::string file = FindFontFile(family);
    return file.empty() ? debianPath : file;
}

}  // namespace

const std::string& FontCache::DefaultPath() {
    static const std::string path =
        Installed("VL PGothic", "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf");
    return path;
}

const std::string& FontCache::MonospacePath() {
    static const std::string path =
        Installed("VL Gothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf");
    return path;
}

FontCache::FontCache(std::string path) : path(std::move(path)) {}

FontCache::~FontCache() {
    // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    Clear();
    if (ttfReady) TTF_Quit();  // reference counted by SDL_ttf
}

void FontCache::SetPath(std::string newPath) {
    Clear();
    path = std::move(newPath);
}

void FontCache::Clear() {
    // Close first, then drop the bytes: the open fonts still read from that buffer.
    for (auto& [size, font] : fonts) TTF_CloseFont(font);
    fonts.clear();
    bytes.clear();
    failed = false;
}

TTF_Font* FontCache::Get(int pixelSize, bool bold) {
    // Clamping before the lookup makes out-of-range sizes share an entry: 0 and 1 both use size 1.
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
    if (bytes.empty()) {
        // Read and checked once: a damaged file means no text, never a crash.
        std::string why;
        if (!FontFile::Load(path, bytes, why)) {
            Log::Errorf("Font: cannot use '{}': {}; text is not drawn", path, why);
            failed = true;
            return nullptr;
        }
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands the stream over to SDL_ttf, which closes it with the font or when opening fails.
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!font) {
        Log::Errorf("Font: cannot open '{}': {}; text is not drawn", path, TTF_GetError());
        failed = true;
        return nullptr;
    }
    if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    fonts.emplace(std::make_pair(pixelSize, bold), font);
    return font;
}

}  // namespace Engine::Gfx
