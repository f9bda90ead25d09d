/*
 * Draws shapes, textures and text through one SDL renderer. A filled shape takes three steps that
 * share the mask and the render scale: BeginShape empties the mask and reads the scale, AddShape
 * and AddCircle put outlines into it in target pixels, and FillShape turns its coverage into
 * rectangles of graded alpha. That state holds one shape at a time, so building two shapes at once
 * would mix them. Text becomes a cached white texture and then goes through DrawTexture like a
 * picture. Plain rectangles skip the mask and go straight to SDL.
 */
#include "engine/gfx/Renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/base/Log.h"

namespace Engine::Gfx {
namespace {

SDL_Color ToSdl(Color c) {
    return {c.R8(), c.G8(), c.B8(), c.A8()};
}

// Left-hand normal in y-down coordinates.
Vector2 Normal(Vector2 dir) {
    return {-dir.y, dir.x};
}

// A mitre longer than this many half-widths is bevelled instead, so sharp corners do not spike.
constexpr float MiterLimit = 4;

// Edge pixels are filled in this many shades of the colour's alpha.
constexpr int CoverageLevels = 64;

}  // namespace

// The later initialisers read this->settings because the parameter of the same name has been moved
// from.
Renderer::Renderer(SDL_Renderer* sdl, RendererSettings settings)
    : sdl(sdl),
      settings(std::move(settings)),
      fonts(this->settings.fontPath),
      texts(this->settings.textCacheEntries, this->settings.textCacheBytes) {
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    // One list of rectangles per shade, indexed 0 to 64 by FillShape; the extra entry makes full
    // coverage a valid index.
    levels.resize(CoverageLevels + 1);
}

Renderer::~Renderer() {
    // Iterates over a copy, so a listener may call RemoveShutdownListener without breaking the
    // loop. The listeners run before the caches below are emptied.
    auto listeners = shutdownListeners;
    for (auto& [id, fn] : listeners) fn();
    shutdownListeners.clear();
    texts.Clear();
    textures.Clear();
    fonts.Clear();
}

int Renderer::AddShutdownListener(std::function<void()> listener) {
    shutdownListeners[nextListenerId] = std::move(listener);
    return nextListenerId++;
}

void Renderer::RemoveShutdownListener(int id) {
    shutdownListeners.erase(id);
}

// The radius is in target pixels. With n segments a chord strays by radius * (1 - cos(pi / n)), so
// step is the largest half-angle within the tolerance. Radius 100: acos(0.9975) is about 0.0707,
// and pi / 0.0707 rounds up to 45 segments.
int Renderer::CircleSegments(float radius) {
    // Enough segments that the chord strays at most a quarter pixel from the true circle.
    constexpr float tolerance = 0.25f;
    // A radius under half the tolerance would push the argument of acos below -1 and give NaN.
    if (radius <= tolerance) return 8;
    float step = std::acos(1 - tolerance / radius);
    int n = int(std::ceil(std::numbers::pi_v<float> / step));
    // Past a radius of roughly 13,000 pixels the cap of 512 wins and the chord strays further than
    // the tolerance.
    return std::clamp(n, 8, 512);
}

void Renderer::BeginShape() {
    mask.Clear();
    SDL_RenderGetScale(sdl, &scaleX, &scaleY);
    // Written as negations so that NaN is caught too. FillShape divides by both scales, so neither
    // may stay zero.
    if (!(scaleX > 0) || !(scaleY > 0)) scaleX = scaleY = 1;
}

// Takes logical units. The points must not be a view of scratch, which is emptied before they are
// read.
void Renderer::AddShape(std::span<const Vector2> points, bool hole) {
    scratch.clear();
    for (Vector2 p : points) scratch.push_back({p.x * scaleX, p.y * scaleY});
    mask.AddPolygon(scratch, hole);
}

void Renderer::AddCircle(Vector2 center, float radius, bool hole) {
    // Adding nothing here is what lets OutlineCircle pass an inner radius of zero or less.
    if (!(radius > 0)) return;
    // The larger scale decides, so the outline stays smooth on the axis that is stretched more.
    const int n = CircleSegments(radius * std::max(scaleX, scaleY));
    scratch.clear();
    for (int i = 0; i < n; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * float(i) / float(n);
        scratch.push_back(
            {(center.x + radius * std::cos(a)) * scaleX, (center.y + radius * std::sin(a)) * scaleY});
    }
    mask.AddPolygon(scratch, hole);
}

void Renderer::FillShape(Color color) {
    // The mask is left as it is; the next BeginShape empties it.
    if (mask.Empty() || color.a <= 0) return;
    // The target in its own pixels, cut to the clip rectangle (set in logical units).
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl, &w, &h);
    SDL_Rect viewport{};
    SDL_RenderGetViewport(sdl, &viewport);
    float x0 = viewport.x * scaleX, y0 = viewport.y * scaleY;
    float x1 = x0 + viewport.w * scaleX, y1 = y0 + viewport.h * scaleY;
    if (SDL_RenderIsClipEnabled(sdl)) {
        SDL_Rect clip{};
        SDL_RenderGetClipRect(sdl, &clip);
        x0 = std::max(x0, (viewport.x + clip.x) * scaleX);
        y0 = std::max(y0, (viewport.y + clip.y) * scaleY);
        x1 = std::min(x1, (viewport.x + clip.x + clip.w) * scaleX);
        y1 = std::min(y1, (viewport.y + clip.y + clip.h) * scaleY);
    }
    // Bounds are rounded outwards to keep partly covered border pixels, then held inside the
    // target.
    const auto& runs = mask.Rasterize(std::max(0, int(std::floor(x0))), std::max(0, int(std::floor(y0))),
                                      std::min(w, int(std::ceil(x1))), std::min(h, int(std::ceil(y1))));
    if (runs.empty()) return;
    for (auto& level : levels) level.clear();
    // Rectangles are in logical units: the render scale maps them back onto the pixels measured.
    for (const CoverageMask::Run& r : runs) {
        // Coverage 0.5 goes to level 32. Anything below 1/128 rounds to level 0 and is dropped.
        const int level = int(std::lround(r.coverage * CoverageLevels));
        if (level <= 0) continue;
        levels[size_t(level)].push_back(
            {float(r.x0) / scaleX, float(r.y) / scaleY, float(r.x1 - r.x0) / scaleX, 1.0f / scaleY});
    }
    const SDL_Color c = ToSdl(color);
    // One SDL call per shade instead of one per run, as the draw colour can only change between
    // calls.
    for (int level = CoverageLevels; level > 0; --level) {
        auto& rects = levels[size_t(level)];
        if (rects.empty()) continue;
        // Colour alpha 200 at level 32 gives 200 * 32 / 64 = 100. Faint colours can round to 0 at
        // low levels and are skipped.
        const int alpha = int(std::lround(c.a * float(level) / CoverageLevels));
        if (alpha <= 0) continue;
        // Opaque whole pixels skip the per-pixel blend.
        SDL_SetRenderDrawBlendMode(sdl, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, Uint8(alpha));
        SDL_RenderFillRectsF(sdl, rects.data(), int(rects.size()));
    }
    // The last shade drawn may have left blending off.
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
}

void Renderer::Clear(Color color) {
    SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
    // SDL clears the whole target, ignoring viewport and clip rectangle, and writes the colour's
    // alpha unblended.
    SDL_RenderClear(sdl);
}

void Renderer::FillRect(const Rect& rect, Color color) {
    if (rect.width <= 0 || rect.height <= 0) return;
    SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
    SDL_FRect r{rect.x, rect.y, rect.width, rect.height};
    SDL_RenderFillRectF(sdl, &r);
}

void Renderer::OutlineRect(const Rect& rect, Color color, float width) {
    if (rect.width <= 0 || rect.height <= 0 || width <= 0) return;
    // Bands this wide would meet or overlap, so the rectangle is filled solid: a 10x6 one with
    // width 3, for example. Past this check the side bands have a positive height.
    if (width * 2 >= rect.width || width * 2 >= rect.height) return FillRect(rect, color);
    // Four bands that do not overlap, so translucent borders stay even.
    FillRect({rect.x, rect.y, rect.width, width}, color);
    FillRect({rect.x, rect.y + rect.height - width, rect.width, width}, color);
    FillRect({rect.x, rect.y + width, width, rect.height - 2 * width}, color);
    FillRect({rect.x + rect.width - width, rect.y + width, width, rect.height - 2 * width}, color);
}

// Positive angles turn clockwise on screen, since y grows downwards: at 90 degrees the corner
// offset (1, 0) becomes (0, 1).
void Renderer::FillQuad(Vector2 center, Vector2 size, float angleDegrees, Color color) {
    float rad = angleDegrees * std::numbers::pi_v<float> / 180;
    float c = std::cos(rad), s = std::sin(rad);
    float hx = size.x / 2, hy = size.y / 2;
    auto corner = [&](float x, float y) {
        return Vector2{center.x + x * c - y * s, center.y + x * s + y * c};
    };
    Vector2 pts[4] = {corner(-hx, -hy), corner(hx, -hy), corner(hx, hy), corner(-hx, hy)};
    FillPolygon(pts, color);
}

void Renderer::FillCircle(Vector2 center, float radius, Color color) {
    if (radius <= 0) return;
    BeginShape();
    AddCircle(center, radius);
    FillShape(color);
}

void Renderer::OutlineCircle(Vector2 center, float radius, Color color, float width) {
    if (radius <= 0 || width <= 0) return;
    BeginShape();
    AddCircle(center, radius + width / 2);
    // Cuts the middle out: radius 10 and width 4 leave a ring from 8 to 12. Once the width reaches
    // twice the radius there is no hole and a full disc is drawn.
    AddCircle(center, radius - width / 2, true);
    FillShape(color);
}

void Renderer::DrawLine(Vector2 p0, Vector2 p1, float width, Color color, LineCap cap) {
    Vector2 pts[2] = {p0, p1};
    DrawPolyline(pts, width, color, false, LineJoin::Miter, cap);
}

void Renderer::DrawPolyline(std::span<const Vector2> input, float width, Color color, bool closed,
                            LineJoin join, LineCap cap) {
    if (!(width > 0)) return;
    // Repeated points have no direction; drop them.
    std::vector<Vector2> p;
    p.reserve(input.size());
    for (Vector2 q : input) {
        // Distance is measured from the last point kept, so a run of tiny steps still adds up to a
        // new point.
        if (p.empty() || (q - p.back()).Magnitude() > 1e-4f) p.push_back(q);
    }
    // A closed path may repeat its first point at the end; the closing segment would have no
    // length.
    if (closed && p.size() > 2 && (p.front() - p.back()).Magnitude() <= 1e-4f) p.pop_back();
    // Two points closed would stroke the same segment there and back, so they are drawn as an open
    // line with caps.
    if (closed && p.size() < 3) closed = false;
    const size_t n = p.size();
    const float hw = width / 2;
    BeginShape();
    if (n == 1) {
        // A dot: only a round end shows it.
        if (cap == LineCap::Round) AddCircle(p[0], hw);
        FillShape(color);
        return;
    }
    if (n < 2) return;
    // The stroke is the union of its pieces (segments, corners, ends), filled once.
    const size_t segments = closed ? n : n - 1;
    std::vector<Vector2> dir(segments);
    for (size_t i = 0; i < segments; ++i) {
        dir[i] = (p[(i + 1) % n] - p[i]).Normalized();
        const Vector2 nn = Normal(dir[i]) * hw;
        const Vector2 a = p[i], b = p[(i + 1) % n];
        const Vector2 quad[4] = {a + nn, b + nn, b - nn, a - nn};
        AddShape(quad);
    }
    for (size_t j = 0; j < n; ++j) {
        // In an open path the first and last points are ends, not corners. Without a round cap
        // they add nothing, and the line stops flat at the point.
        const bool corner = closed || (j > 0 && j + 1 < n);
        if (!corner) {
            if (cap == LineCap::Round) AddCircle(p[j], hw);
            continue;
        }
        if (join == LineJoin::Round) {
            AddCircle(p[j], hw);
            continue;
        }
        // Corner j lies between segments j - 1 and j. Adding segments first keeps the unsigned
        // index from wrapping below zero at j = 0, where a closed path needs its last segment.
        const Vector2 d1 = dir[(j + segments - 1) % segments], d2 = dir[j % segments];
        const Vector2 n1 = Normal(d1), n2 = Normal(d2);
        // The outer side is the one the path turns away from; the inner side is inside the segments.
        const float side = Vector2::Dot(d2, n1) > 0 ? -1.0f : 1.0f;
        // Going right and then down, d1 = (1, 0) has normal (0, 1) and d2 = (0, 1), so the dot
        // product is 1, side is -1 and o1 points up, away from the turn.
        const Vector2 o1 = n1 * (hw * side), o2 = n2 * (hw * side);
        const Vector2 m = n1 + n2;
        const float halfCos = m.Magnitude() / 2;  // cosine of half the turn
        // A right-angle turn has halfCos 0.707, which puts the tip 1.41 half-widths out. Turns
        // beyond about 151 degrees fall below 0.25 and are bevelled. A full reversal gives 0, so
        // this test also guards the division.
        if (halfCos >= 1 / MiterLimit) {
            const Vector2 tip = m.Normalized() * (hw / halfCos * side);
            const Vector2 wedge[4] = {p[j], p[j] + o1, p[j] + tip, p[j] + o2};
            AddShape(wedge);
        } else {
            const Vector2 bevel[3] = {p[j], p[j] + o1, p[j] + o2};
            AddShape(bevel);
        }
    }
    FillShape(color);
}

void Renderer::FillPolygon(std::span<const Vector2> points, Color color) {
    if (points.size() < 3) return;
    BeginShape();
    AddShape(points);
    FillShape(color);
}

void Renderer::FillTriangles(std::span<const Vector2> points, Color color) {
    // Leftover points are ignored: 8 points make two triangles.
    const size_t count = points.size() / 3 * 3;
    if (count == 0) return;
    BeginShape();
    // All triangles go into one mask and are filled once, so a translucent mesh is not blended
    // triangle by triangle.
    for (size_t i = 0; i < count; i += 3) AddShape(points.subspan(i, 3));
    FillShape(color);
}

void Renderer::DrawTexture(const Texture& texture, const Rect& dest, Color tint, const Rect* source,
                           Flip flip) {
    DrawTexture(texture, dest.center(), dest.size(), 0, tint, source, flip);
}

void Renderer::DrawTexture(const Texture& texture, Vector2 center, Vector2 size, float angleDegrees,
                           Color tint, const Rect* source, Flip flip) {
    SDL_Texture* t = texture.Sdl();
    if (!t || size.x <= 0 || size.y <= 0) return;
    SDL_Color c = ToSdl(tint);
    // The tint stays on the SDL texture after the call, so each draw sets it afresh.
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
    // An opaque texture needs blending only when the tint is translucent. Other textures keep the
    // blend mode they have.
    if (texture.IsOpaque()) SDL_SetTextureBlendMode(t, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_Rect src;
    if (source) {
        src = {int(std::lround(source->x)), int(std::lround(source->y)), int(std::lround(source->width)),
               int(std::lround(source->height))};
    }
    SDL_FRect dst{center.x - size.x / 2, center.y - size.y / 2, size.x, size.y};
    SDL_RenderCopyExF(sdl, t, source ? &src : nullptr, &dst, angleDegrees, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
}

// Null means empty text or no font; a failed rendering gives a pointer to an empty texture, so
// callers must test both before drawing. The texture belongs to the size-limited cache: use it at
// once and do not keep the pointer.
const Texture* Renderer::TextTexture(std::string_view text, int pixelSize, float maxWidth, int align,
                                     bool bold) {
    if (text.empty()) return nullptr;
    // Alignment only moves lines against each other; one line needs one texture for all of them.
    if (maxWidth <= 0 && text.find('\n') == std::string_view::npos) align = TTF_WRAPPED_ALIGN_LEFT;
    // Width 0 stands for no wrapping, so a positive width below one pixel becomes 1. Fractions are
    // cut off: 200.9 and 200.2 share one entry.
    TextCache::Key key{std::string(text), std::clamp(pixelSize, 1, 1000),
                       maxWidth > 0 ? std::max(1, int(maxWidth)) : 0, align, bold};
    if (const Texture* hit = texts.Find(key)) return hit;
    TTF_Font* font = fonts.Get(key.pixelSize, bold);
    if (!font) return nullptr;
    // The alignment is state of the font, which other texts share, so it is set before each
    // rendering.
    TTF_SetFontWrappedAlign(font, align);
    // Rendered white and tinted at draw time, so one texture serves every colour.
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended_Wrapped(font, key.text.c_str(), SDL_Color{255, 255, 255, 255}, key.wrapWidth);
    Texture texture;
    if (surface) {
        texture = Texture::Adopt(*this, SDL_CreateTextureFromSurface(sdl, surface));
        SDL_FreeSurface(surface);
    }
    if (!texture) Log::Errorf("Text: cannot render \"{}\": {}", key.text.substr(0, 64), SDL_GetError());
    // A failure is cached as an empty texture so that it is reported once, not every frame.
    return &texts.Insert(std::move(key), std::move(texture));
}

// Measures by rendering, which leaves the texture in the cache for a DrawText with the same text,
// size, width and weight. Wrapped or multi-line text drawn centred or right-aligned needs a second
// entry.
Vector2 Renderer::MeasureText(std::string_view text, int pixelSize, float maxWidth, bool bold) {
    const Texture* t = TextTexture(text, pixelSize, maxWidth, TTF_WRAPPED_ALIGN_LEFT, bold);
    return t ? t->Size() : Vector2{};
}

Rect Renderer::DrawText(std::string_view text, Vector2 position, int pixelSize, Color color,
                        TextAnchor anchor, float maxWidth, bool bold) {
    // Anchors count row by row, three columns each. Value 5 is column 2, row 1: a 100x20 text at
    // (300, 50) gets its corner at (200, 40), right-aligned and vertically centred.
    int column = int(anchor) % 3, row = int(anchor) / 3;
    int align = column == 0   ? TTF_WRAPPED_ALIGN_LEFT
                : column == 1 ? TTF_WRAPPED_ALIGN_CENTER
                              : TTF_WRAPPED_ALIGN_RIGHT;
    const Texture* t = TextTexture(text, pixelSize, maxWidth, align, bold);
    if (!t || !*t) return {};
    Vector2 size = t->Size();
    // Whole pixels keep glyph edges sharp.
    Rect box{std::round(position.x - size.x * column / 2), std::round(position.y - size.y * row / 2), size.x,
             size.y};
    DrawTexture(*t, box, color);
    return box;
}

}  // namespace Engine::Gfx
