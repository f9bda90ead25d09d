#include "engine/gfx/OffsetTexture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Engine::Gfx {
namespace {

// Part of the box along one axis (shares d0..d1 of it) and the source pixels it shows.
struct Piece {
    float d0, d1;
    int s0, s1;
};

// Along an axis of `n` source pixels, with the sampled coordinate = box coordinate + shift.
std::vector<Piece> Pieces(float shift, int n, bool repeat) {
    if (n <= 0) return {};
    const float fn = float(n);
    if (repeat) {
        const float o = shift - std::floor(shift);
        const int k = int(std::lround(o * fn)) % n;
        if (k == 0) return {{0, 1, 0, n}};
        const float cut = float(n - k) / fn;
        return {{0, cut, k, n}, {cut, 1, 0, k}};
    }
    const int k = int(std::lround(std::min(std::fabs(shift), 1.0f) * fn));
    if (k == 0) return {{0, 1, 0, n}};
    if (k >= n) return shift > 0 ? std::vector<Piece>{{0, 1, n - 1, n}} : std::vector<Piece>{{0, 1, 0, 1}};
    const float cut = float(n - k) / fn;
    if (shift > 0) return {{0, cut, k, n}, {cut, 1, n - 1, n}};
    return {{0, float(k) / fn, 0, 1}, {float(k) / fn, 1, 0, n - k}};
}

}  // namespace

namespace {

// A target of the source's size to put the moved picture together in, kept per renderer and size.
SDL_Texture* Scratch(Renderer& renderer, int w, int h) {
    static std::weak_ptr<void> owner;
    static std::map<std::pair<int, int>, Texture> targets;
    if (owner.expired() || owner.lock() != renderer.Life().lock()) {
        targets.clear();
        owner = renderer.Life();
    }
    if (targets.size() > 16) targets.clear();
    Texture& t = targets[{w, h}];
    if (!t) {
        t = Texture::Adopt(renderer, SDL_CreateTexture(renderer.Sdl(), SDL_PIXELFORMAT_ARGB8888,
                                                       SDL_TEXTUREACCESS_TARGET, w, h));
        if (!t) return nullptr;
    }
    return t.Sdl();
}

// What SDL resets when the target changes between textures.
struct TargetState {
    SDL_Texture* target;
    SDL_Rect viewport;
    SDL_Rect clip;
    bool clipped;
    float sx, sy;
    explicit TargetState(SDL_Renderer* r) : target(SDL_GetRenderTarget(r)) {
        SDL_RenderGetViewport(r, &viewport);
        SDL_RenderGetClipRect(r, &clip);
        clipped = SDL_RenderIsClipEnabled(r);
        SDL_RenderGetScale(r, &sx, &sy);
    }
    void Restore(SDL_Renderer* r) const {
        SDL_SetRenderTarget(r, target);
        SDL_RenderSetViewport(r, &viewport);
        SDL_RenderSetClipRect(r, clipped ? &clip : nullptr);
        SDL_RenderSetScale(r, sx, sy);
    }
};

}  // namespace

void DrawTextureOffset(Renderer& renderer, const Texture& texture, Vector2 center, Vector2 size,
                       float angleDegrees, Color tint, const Rect* source, Vector2 offset, bool repeat,
                       Flip flip) {
    if (!texture || size.x <= 0 || size.y <= 0) return;
    const Rect src = source ? *source : Rect(0, 0, float(texture.Width()), float(texture.Height()));
    const int sx = int(std::lround(src.x)), sy = int(std::lround(src.y));
    const int sw = int(std::lround(src.width)), sh = int(std::lround(src.height));
    if (offset == Vector2{} || sw <= 0 || sh <= 0) {
        renderer.DrawTexture(texture, center, size, angleDegrees, tint, source, flip);
        return;
    }
    // The pieces are put together at their own size first and the whole is scaled once: scaling
    // each piece on its own would filter across its cut and show the seams.
    SDL_Renderer* sdl = renderer.Sdl();
    SDL_Texture* scratch = Scratch(renderer, sw, sh);
    if (!scratch) return;
    const TargetState saved(sdl);
    SDL_SetRenderTarget(sdl, scratch);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
    SDL_RenderClear(sdl);
    SDL_BlendMode blend;
    SDL_GetTextureBlendMode(texture.Sdl(), &blend);
    SDL_SetTextureBlendMode(texture.Sdl(), SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(texture.Sdl(), 255, 255, 255);
    SDL_SetTextureAlphaMod(texture.Sdl(), 255);
    // Texture v runs upwards, pixel rows downwards: shift rows by the negated offset, from the top.
    for (const Piece& py : Pieces(-offset.y, sh, repeat)) {
        for (const Piece& px : Pieces(offset.x, sw, repeat)) {
            const int dx0 = int(std::lround(px.d0 * sw)), dx1 = int(std::lround(px.d1 * sw));
            const int dy0 = int(std::lround(py.d0 * sh)), dy1 = int(std::lround(py.d1 * sh));
            if (dx1 <= dx0 || dy1 <= dy0) continue;
            const SDL_Rect from{sx + px.s0, sy + py.s0, px.s1 - px.s0, py.s1 - py.s0};
            const SDL_Rect to{dx0, dy0, dx1 - dx0, dy1 - dy0};
            SDL_RenderCopy(sdl, texture.Sdl(), &from, &to);
        }
    }
    SDL_SetTextureBlendMode(texture.Sdl(), blend);
    saved.Restore(sdl);
    // Drawn as the texture itself would be: blended, smoothing as it does.
    SDL_ScaleMode mode;
    SDL_GetTextureScaleMode(texture.Sdl(), &mode);
    SDL_SetTextureScaleMode(scratch, mode);
    SDL_SetTextureBlendMode(scratch, SDL_BLENDMODE_BLEND);
    const SDL_Color c{tint.R8(), tint.G8(), tint.B8(), tint.A8()};
    SDL_SetTextureColorMod(scratch, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(scratch, c.a);
    const SDL_FRect dst{center.x - size.x / 2, center.y - size.y / 2, size.x, size.y};
    SDL_RenderCopyExF(sdl, scratch, nullptr, &dst, angleDegrees, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
}

}  // namespace Engine::Gfx
