#pragma once
#include <map>
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace Engine::Gfx {

// TrueType fonts opened once per pixel size from one file. Main thread only.
class FontCache {
public:
    // VL Gothic (Debian package fonts-vlgothic): covers Latin and Japanese.
    static constexpr const char* DefaultPath = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";

    explicit FontCache(std::string path = DefaultPath);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // Borrowed, valid until SetPath/Clear/destruction. Null (logged once per path) when the file
    // cannot be read or is not a whole font (FontFile). Sizes are clamped to 1..1000 pixels.
    TTF_Font* Get(int pixelSize);
    const std::string& Path() const { return path; }
    // Drops every open font; the next Get opens the new file.
    void SetPath(std::string newPath);
    void Clear();

private:
    std::string path;
    std::map<int, TTF_Font*> fonts;
    std::string bytes;  // the file, read once; the open fonts read from it
    bool failed = false;
    bool ttfReady = false;
};

}  // namespace Engine::Gfx
