#pragma once
#include <string>
#include <string_view>

namespace Engine::Gfx {

// Checks that bytes are a whole TrueType or OpenType font before a renderer gets them: the font
// libraries trust the file's table directory (stb_truetype reads past the end of a truncated one,
// Dear ImGui asserts on one it cannot use). Stateless; any thread.
class FontFile {
public:
    // Empty when the bytes hold a usable font (the first of a collection); otherwise a short English
    // reason ("empty", "not a TrueType or OpenType font", "table 'glyf' runs past the end of the file", ...).
    static std::string Problem(std::string_view bytes);
    // Reads and checks the file: false with `error` naming what is wrong (not the path).
    static bool Load(const std::string& path, std::string& bytes, std::string& error);
};

}  // namespace Engine::Gfx
