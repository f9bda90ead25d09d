#pragma once
#include <map>
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace Engine::Gfx {

// TrueType fonts opened once per pixel size and style from one file. Main thread only.
class FontCache {
public:
    // VL PGothic (Debian package fonts-vlgothic): proportional, covers Latin and Japanese; the
    // game's interface text. Found through fontconfig; where fontconfig does not know the family,
    // the path Debian installs it at (so an error still names the file we wanted).
    static const std::string& DefaultPath();
    // VL Gothic, its monospaced sibling in the same package: developer tools, where columns line up.
    static const std::string& MonospacePath();

    explicit FontCache(std::string path = DefaultPath());
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // Borrowed, valid until SetPath/Clear/destruction. Null (logged once per path) when the file
    // cannot be read or is not a whole font (FontFile). Sizes are clamped to 1..1000 pixels.
    // `bold` strokes the face heavier (the file has one weight).
    TTF_Font* Get(int pixelSize, bool bold = false);
    const std::string& Path() const { return path; }
    // Drops every open font; the next Get opens the new file.
    void SetPath(std::string newPath);
    void Clear();

private:
    std::string path;
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    std::string bytes;  // the file, read once; the open fonts read from it
    bool failed = false;
    bool ttfReady = false;
};

}  // namespace Engine::Gfx
