// Text drawn character by character so that letters can be moved on their own (hopping labels).
// While nothing is moved the line texture DrawText uses is drawn in slices (exactly DrawText's
// picture); once a letter moves, every letter is drawn from its own texture, since a slice of the
// line holds the ink of kerned neighbours too (the T of "TO" would carry a piece of the O).
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gfx/Renderer.h"

namespace Engine::Gfx {
namespace {

size_t CodePointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;  // a stray continuation byte counts as one character, as the font draws a box for it
}

// Left edges of each character of `line` and its end, in pixels from the line's start.
const std::vector<int>& Edges(TTF_Font* font, const std::string& fontPath, int size, bool bold,
                              std::string_view line) {
    static std::unordered_map<std::string, std::vector<int>> cache;
    std::string key = fontPath + '\n' + std::to_string(size) + (bold ? "b\n" : "\n") + std::string(line);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() > 512) cache.clear();
    std::vector<int> edges{0};
    std::string prefix;
    for (size_t i = 0; i < line.size();) {
        const size_t n = std::min(CodePointLength(static_cast<unsigned char>(line[i])), line.size() - i);
        prefix.append(line.substr(i, n));
        i += n;
        int w = 0;
        TTF_SizeUTF8(font, prefix.c_str(), &w, nullptr);
        edges.push_back(std::max(w, edges.back()));
    }
    return cache.emplace(std::move(key), std::move(edges)).first->second;
}

}  // namespace

Rect Renderer::DrawTextGlyphs(std::string_view text, Vector2 position, int pixelSize, Color color,
                              TextAnchor anchor, std::span<const Vector2> offsets, bool bold) {
    const int column = int(anchor) % 3, row = int(anchor) / 3;
    const int align = column == 0   ? TTF_WRAPPED_ALIGN_LEFT
                      : column == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                    : TTF_WRAPPED_ALIGN_RIGHT;
    const Texture* t = TextTexture(text, pixelSize, 0, align, bold);
    TTF_Font* font = fonts.Get(std::clamp(pixelSize, 1, 1000), bold);
    if (!t || !*t || !font) return {};
    const Vector2 size = t->Size();
    const Rect box{std::round(position.x - size.x * column / 2), std::round(position.y - size.y * row / 2),
                   size.x, size.y};
    const int lineSkip = TTF_FontLineSkip(font);
    const bool moved =
        std::any_of(offsets.begin(), offsets.end(), [](Vector2 o) { return o.x != 0 || o.y != 0; });
    size_t index = 0;  // character number across lines
    size_t start = 0;
    for (int lineNo = 0; start <= text.size(); ++lineNo) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::vector<int>& edges = Edges(font, fonts.Path(), std::clamp(pixelSize, 1, 1000), bold, line);
        const int lineWidth = edges.back();
        // Where the wrapped renderer put this line inside the texture.
        const int x0 = align == TTF_WRAPPED_ALIGN_LEFT     ? 0
                       : align == TTF_WRAPPED_ALIGN_CENTER ? (int(size.x) - lineWidth) / 2
                                                           : int(size.x) - lineWidth;
        const int y0 = lineNo * lineSkip;
        const int h = std::min(lineSkip, int(size.y) - y0);
        size_t at = 0;  // byte of this character in `line`
        for (size_t c = 0; c + 1 < edges.size(); ++c, ++index) {
            const size_t bytes =
                std::min(CodePointLength(static_cast<unsigned char>(line[at])), line.size() - at);
            const std::string_view character = line.substr(at, bytes);
            at += bytes;
            const int w = edges[c + 1] - edges[c];
            if (w <= 0 || h <= 0) continue;
            const Vector2 off = index < offsets.size() ? offsets[index] : Vector2{};
            if (!moved) {
                const Rect source(float(x0 + edges[c]), float(y0), float(w), float(h));
                DrawTexture(
                    *t, Rect(box.x + source.x + off.x, box.y + source.y + off.y, source.width, source.height),
                    color, &source);
                continue;
            }
            const Texture* glyph = TextTexture(character, pixelSize, 0, TTF_WRAPPED_ALIGN_LEFT, bold);
            if (!glyph || !*glyph) continue;
            // The line measured up to this character ends where the character drawn alone ends (its
            // pen end, or its ink if that reaches further), kerning included.
            const Vector2 size1 = glyph->Size();
            const float left = float(edges[c + 1]) - size1.x;
            DrawTexture(*glyph, Rect(box.x + x0 + left + off.x, box.y + y0 + off.y, size1.x, size1.y), color);
        }
        if (end == text.size()) break;
    }
    return box;
}

}  // namespace Engine::Gfx
