#include "engine/gfx/OffsetTexture.h"

#include <algorithm>
#include <cmath>
#include <tuple>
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

void DrawTextureOffset(Renderer& renderer, const Texture& texture, Vector2 center, Vector2 size, float angleDegrees,
                       Color tint, const Rect* source, Vector2 offset, bool repeat, Flip flip) {
    if (!texture || size.x <= 0 || size.y <= 0) return;
    const Rect src = source ? *source : Rect(0, 0, float(texture.Width()), float(texture.Height()));
    const int sx = int(std::lround(src.x)), sy = int(std::lround(src.y));
    const int sw = int(std::lround(src.width)), sh = int(std::lround(src.height));
    if (offset == Vector2{}) {
        renderer.DrawTexture(texture, center, size, angleDegrees, tint, source, flip);
        return;
    }
    std::vector<Piece> across = Pieces(offset.x, sw, repeat);
    // Texture v runs upwards, pixel rows downwards: shift rows by the negated offset, from the top.
    std::vector<Piece> down = Pieces(-offset.y, sh, repeat);
    const float a = angleDegrees * Mathf::Deg2Rad, cs = std::cos(a), sn = std::sin(a);
    const bool mirrorX = flip == Flip::Horizontal || flip == Flip::Both;
    const bool mirrorY = flip == Flip::Vertical || flip == Flip::Both;
    for (const Piece& py : down) {
        for (const Piece& px : across) {
            float x0 = px.d0, x1 = px.d1, y0 = py.d0, y1 = py.d1;
            if (mirrorX) std::tie(x0, x1) = std::pair(1 - x1, 1 - x0);
            if (mirrorY) std::tie(y0, y1) = std::pair(1 - y1, 1 - y0);
            const Vector2 piece{(x1 - x0) * size.x, (y1 - y0) * size.y};
            if (piece.x <= 0 || piece.y <= 0) continue;
            // The piece's centre from the box's, turned with the box (y down: clockwise).
            const float dx = ((x0 + x1) / 2 - 0.5f) * size.x, dy = ((y0 + y1) / 2 - 0.5f) * size.y;
            const Vector2 at{center.x + dx * cs - dy * sn, center.y + dx * sn + dy * cs};
            const Rect part(float(sx + px.s0), float(sy + py.s0), float(px.s1 - px.s0), float(py.s1 - py.s0));
            renderer.DrawTexture(texture, at, piece, angleDegrees, tint, &part, flip);
        }
    }
}

}  // namespace Engine::Gfx
