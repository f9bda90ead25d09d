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

SDL_Vertex Vertex(Vector2 p, SDL_Color c) {
    return SDL_Vertex{{p.x, p.y}, c, {0, 0}};
}

// Left-hand normal in y-down coordinates.
Vector2 Normal(Vector2 dir) {
    return {-dir.y, dir.x};
}

// A mitre longer than this many half-widths is bevelled instead, so sharp corners do not spike.
constexpr float MiterLimit = 4;

}  // namespace

Renderer::Renderer(SDL_Renderer* sdl, RendererSettings settings)
    : sdl(sdl),
      settings(std::move(settings)),
      fonts(this->settings.fontPath),
      texts(this->settings.textCacheEntries, this->settings.textCacheBytes) {
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    software = sdl && SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Renderer::~Renderer() {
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

int Renderer::CircleSegments(float radius) {
    // Enough segments that the chord strays at most a quarter pixel from the true circle.
    constexpr float tolerance = 0.25f;
    if (radius <= tolerance) return 8;
    float step = std::acos(1 - tolerance / radius);
    int n = int(std::ceil(std::numbers::pi_v<float> / step));
    return std::clamp(n, 8, 512);
}

void Renderer::Geometry(const SDL_Vertex* vertices, int count, const int* indices, int indexCount) {
    if (count == 0) return;
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(sdl, nullptr, vertices, count, indices, indexCount);
}

void Renderer::Clear(Color color) {
    SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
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
    if (width * 2 >= rect.width || width * 2 >= rect.height) return FillRect(rect, color);
    // Four bands that do not overlap, so translucent borders stay even.
    FillRect({rect.x, rect.y, rect.width, width}, color);
    FillRect({rect.x, rect.y + rect.height - width, rect.width, width}, color);
    FillRect({rect.x, rect.y + width, width, rect.height - 2 * width}, color);
    FillRect({rect.x + rect.width - width, rect.y + width, width, rect.height - 2 * width}, color);
}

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
    int n = CircleSegments(radius);
    SDL_Color c = ToSdl(color);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    v.reserve(n + 1);
    idx.reserve(n * 3);
    v.push_back(Vertex(center, c));
    for (int i = 0; i < n; ++i) {
        float a = 2 * std::numbers::pi_v<float> * i / n;
        v.push_back(Vertex({center.x + radius * std::cos(a), center.y + radius * std::sin(a)}, c));
        idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % n});
    }
    Geometry(v.data(), int(v.size()), idx.data(), int(idx.size()));
}

void Renderer::OutlineCircle(Vector2 center, float radius, Color color, float width) {
    if (radius <= 0 || width <= 0) return;
    float inner = std::max(0.0f, radius - width / 2), outer = radius + width / 2;
    int n = CircleSegments(outer);
    SDL_Color c = ToSdl(color);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    v.reserve(n * 2);
    idx.reserve(n * 6);
    for (int i = 0; i < n; ++i) {
        float a = 2 * std::numbers::pi_v<float> * i / n;
        float cs = std::cos(a), sn = std::sin(a);
        v.push_back(Vertex({center.x + inner * cs, center.y + inner * sn}, c));
        v.push_back(Vertex({center.x + outer * cs, center.y + outer * sn}, c));
        int i0 = 2 * i, i1 = 2 * ((i + 1) % n);
        idx.insert(idx.end(), {i0, i0 + 1, i1 + 1, i0, i1 + 1, i1});
    }
    Geometry(v.data(), int(v.size()), idx.data(), int(idx.size()));
}

void Renderer::DrawLine(Vector2 p0, Vector2 p1, float width, Color color) {
    Vector2 pts[2] = {p0, p1};
    DrawPolyline(pts, width, color);
}

void Renderer::DrawPolyline(std::span<const Vector2> input, float width, Color color, bool closed) {
    if (width <= 0) return;
    // Repeated points have no direction; drop them.
    std::vector<Vector2> p;
    p.reserve(input.size());
    for (Vector2 q : input) {
        if (p.empty() || (q - p.back()).Magnitude() > 1e-4f) p.push_back(q);
    }
    if (closed && p.size() > 2 && (p.front() - p.back()).Magnitude() <= 1e-4f) p.pop_back();
    if (closed && p.size() < 3) closed = false;
    const size_t n = p.size();
    if (n < 2) return;
    const size_t segments = closed ? n : n - 1;
    const float hw = width / 2;

    std::vector<Vector2> dir(segments);
    for (size_t i = 0; i < segments; ++i) dir[i] = (p[(i + 1) % n] - p[i]).Normalized();

    // Per segment: left/right at its start and at its end.
    struct Ends {
        Vector2 startL, startR, endL, endR;
    };
    std::vector<Ends> seg(segments);
    std::vector<Vector2> bevels;  // extra triangles filling bevelled corners
    for (size_t j = 0; j < n; ++j) {
        bool hasPrev = closed || j > 0;
        bool hasNext = closed || j + 1 < n;
        size_t prev = (j + segments - 1) % segments;
        size_t next = j % segments;
        if (!hasPrev) {
            Vector2 nn = Normal(dir[next]) * hw;
            seg[next].startL = p[j] + nn;
            seg[next].startR = p[j] - nn;
            continue;
        }
        if (!hasNext) {
            Vector2 np = Normal(dir[prev]) * hw;
            seg[prev].endL = p[j] + np;
            seg[prev].endR = p[j] - np;
            continue;
        }
        Vector2 n1 = Normal(dir[prev]), n2 = Normal(dir[next]);
        Vector2 m = n1 + n2;
        float halfCos = m.Magnitude() / 2;  // cosine of half the turn
        if (halfCos >= 1 / MiterLimit) {
            Vector2 miter = m.Normalized() * (hw / halfCos);
            seg[prev].endL = seg[next].startL = p[j] + miter;
            seg[prev].endR = seg[next].startR = p[j] - miter;
        } else {
            seg[prev].endL = p[j] + n1 * hw;
            seg[prev].endR = p[j] - n1 * hw;
            seg[next].startL = p[j] + n2 * hw;
            seg[next].startR = p[j] - n2 * hw;
            // The outer side is the one the path turns away from.
            float side = Vector2::Dot(dir[next], n1) > 0 ? -1.0f : 1.0f;
            bevels.insert(bevels.end(), {p[j], p[j] + n1 * (hw * side), p[j] + n2 * (hw * side)});
        }
    }

    SDL_Color c = ToSdl(color);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    v.reserve(segments * 4 + bevels.size());
    idx.reserve(segments * 6 + bevels.size());
    for (const Ends& e : seg) {
        int b = int(v.size());
        v.push_back(Vertex(e.startL, c));
        v.push_back(Vertex(e.startR, c));
        v.push_back(Vertex(e.endR, c));
        v.push_back(Vertex(e.endL, c));
        idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    for (Vector2 q : bevels) {
        idx.push_back(int(v.size()));
        v.push_back(Vertex(q, c));
    }
    Geometry(v.data(), int(v.size()), idx.data(), int(idx.size()));
}

void Renderer::FillPolygon(std::span<const Vector2> points, Color color) {
    if (points.size() < 3) return;
    SDL_Color c = ToSdl(color);
    if (software) {
        // One span per pair of edge crossings in each pixel row (even-odd), sampled at pixel
        // centres as the triangle rasterizer does.
        float minY = points[0].y, maxY = points[0].y;
        for (Vector2 q : points) minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
        const int y0 = int(std::ceil(minY - 0.5f)), y1 = int(std::ceil(maxY - 0.5f));
        spans.clear();
        float crossings[64];
        for (int y = y0; y < y1; ++y) {
            const float cy = float(y) + 0.5f;
            int n = 0;
            for (size_t i = 0; i < points.size() && n < 64; ++i) {
                Vector2 a = points[i], b = points[(i + 1) % points.size()];
                if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
                    crossings[n++] = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
            }
            std::sort(crossings, crossings + n);
            for (int k = 0; k + 1 < n; k += 2) {
                const float x0 = std::ceil(crossings[k] - 0.5f), x1 = std::ceil(crossings[k + 1] - 0.5f);
                if (x1 > x0) spans.push_back({x0, float(y), x1 - x0, 1.0f});
            }
        }
        if (spans.empty()) return;
        // Opaque fills skip the per-pixel blend.
        SDL_SetRenderDrawBlendMode(sdl, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectsF(sdl, spans.data(), int(spans.size()));
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        return;
    }
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    v.reserve(points.size());
    idx.reserve((points.size() - 2) * 3);
    for (Vector2 q : points) v.push_back(Vertex(q, c));
    for (int i = 1; i + 1 < int(points.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    Geometry(v.data(), int(v.size()), idx.data(), int(idx.size()));
}

void Renderer::FillTriangles(std::span<const Vector2> points, Color color) {
    size_t count = points.size() / 3 * 3;
    if (count == 0) return;
    SDL_Color c = ToSdl(color);
    std::vector<SDL_Vertex> v;
    v.reserve(count);
    for (size_t i = 0; i < count; ++i) v.push_back(Vertex(points[i], c));
    Geometry(v.data(), int(v.size()), nullptr, 0);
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
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
    SDL_Rect src;
    if (source) {
        src = {int(std::lround(source->x)), int(std::lround(source->y)), int(std::lround(source->width)),
               int(std::lround(source->height))};
    }
    SDL_FRect dst{center.x - size.x / 2, center.y - size.y / 2, size.x, size.y};
    SDL_RenderCopyExF(sdl, t, source ? &src : nullptr, &dst, angleDegrees, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
}

const Texture* Renderer::TextTexture(std::string_view text, int pixelSize, float maxWidth, int align) {
    if (text.empty()) return nullptr;
    // Alignment only moves lines against each other; one line needs one texture for all of them.
    if (maxWidth <= 0 && text.find('\n') == std::string_view::npos) align = TTF_WRAPPED_ALIGN_LEFT;
    TextCache::Key key{std::string(text), std::clamp(pixelSize, 1, 1000),
                       maxWidth > 0 ? std::max(1, int(maxWidth)) : 0, align};
    if (const Texture* hit = texts.Find(key)) return hit;
    TTF_Font* font = fonts.Get(key.pixelSize);
    if (!font) return nullptr;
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

Vector2 Renderer::MeasureText(std::string_view text, int pixelSize, float maxWidth) {
    const Texture* t = TextTexture(text, pixelSize, maxWidth, TTF_WRAPPED_ALIGN_LEFT);
    return t ? t->Size() : Vector2{};
}

Rect Renderer::DrawText(std::string_view text, Vector2 position, int pixelSize, Color color,
                        TextAnchor anchor, float maxWidth) {
    int column = int(anchor) % 3, row = int(anchor) / 3;
    int align = column == 0   ? TTF_WRAPPED_ALIGN_LEFT
                : column == 1 ? TTF_WRAPPED_ALIGN_CENTER
                              : TTF_WRAPPED_ALIGN_RIGHT;
    const Texture* t = TextTexture(text, pixelSize, maxWidth, align);
    if (!t || !*t) return {};
    Vector2 size = t->Size();
    // Whole pixels keep glyph edges sharp.
    Rect box{std::round(position.x - size.x * column / 2), std::round(position.y - size.y * row / 2), size.x,
             size.y};
    DrawTexture(*t, box, color);
    return box;
}

}  // namespace Engine::Gfx
