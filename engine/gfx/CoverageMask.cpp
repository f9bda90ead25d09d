/*
 * Turns polygons into horizontal runs of pixel coverage with a scanline sweep. AddPolygon stores
 * directed, non-horizontal edges; Rasterize finds where they cross the sample lines of each row
 * and passes the stretches of nonzero winding to AddInterval, which records them as marks that are
 * then summed from left to right into runs. The edges stay until Clear, so one shape can be
 * rasterized again with another clip, but the returned runs are replaced by the next call.
 */
#include "engine/gfx/CoverageMask.h"

#include <algorithm>
#include <cmath>

namespace Engine::Gfx {

// minY and maxY keep their old values; the next edge added to the empty list seeds them afresh.
void CoverageMask::Clear() {
    edges.clear();
}

void CoverageMask::AddPolygon(std::span<const Vector2> points, bool hole) {
    const size_t n = points.size();
    if (n < 3) return;
    double area = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vector2 a = points[i], b = points[(i + 1) % n];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    // The sum is twice the signed area and only its sign is used. A NaN or infinite coordinate
    // makes it non-finite, so such a polygon adds no edges.
    if (area == 0 || !std::isfinite(area)) return;
    // Every piece gets the same winding inside, so pieces unite instead of cancelling; a hole the
    // opposite one.
    const int sign = (area > 0 ? 1 : -1) * (hole ? -1 : 1);
    for (size_t i = 0; i < n; ++i) {
        Vector2 a = points[i], b = points[(i + 1) % n];
        // A horizontal edge crosses no sample line, and its slope would divide by zero.
        if (a.y == b.y) continue;
        int dir = sign;
        if (a.y > b.y) {
            std::swap(a, b);
            dir = -dir;
        }
        if (edges.empty()) {
            minY = a.y;
            maxY = b.y;
        }
        minY = std::min(minY, a.y);
        maxY = std::max(maxY, b.y);
        edges.push_back({a.x, a.y, b.x, b.y, (b.x - a.x) / (b.y - a.y), dir});
    }
}

// One sample line weighs 1/8. For 10.5 to 20.25, pixel 10 gets 0.5/8, the level rises by 1/8 at 11
// and falls again at 20, and pixel 20 gets 0.25/8.
void CoverageMask::AddInterval(float a, float b, int clipX0, int clipX1) {
    a = std::max(a, float(clipX0));
    b = std::min(b, float(clipX1));
    // Negated so that a NaN end is dropped too.
    if (!(b > a)) return;
    constexpr float w = 1.0f / SubRows;
    const int ia = int(std::floor(a)), ib = int(std::floor(b));
    if (ia == ib) {
        marks.push_back({ia, (b - a) * w, 0});
        return;
    }
    marks.push_back({ia, (float(ia) + 1 - a) * w, 0});
    if (ib > ia + 1) {
        marks.push_back({ia + 1, 0, w});
        marks.push_back({ib, 0, -w});
    }
    if (b > float(ib)) marks.push_back({ib, (b - float(ib)) * w, 0});
}

const std::vector<CoverageMask::Run>& CoverageMask::Rasterize(int clipX0, int clipY0, int clipX1,
                                                              int clipY1) {
    runs.clear();
    if (edges.empty() || clipX1 <= clipX0 || clipY1 <= clipY0) return runs;
    const int y0 = std::max(clipY0, int(std::floor(minY))), y1 = std::min(clipY1, int(std::ceil(maxY)));
    order.resize(edges.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorted by top edge, so `next` only moves forward and each edge enters `active` once.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return edges[a].y0 < edges[b].y0; });
    active.clear();
    size_t next = 0;
    constexpr float tiny = 1.0f / 512;
    auto emit = [&](int y, int x0, int x1, float coverage) {
        x0 = std::max(x0, clipX0);
        x1 = std::min(x1, clipX1);
        if (x1 <= x0 || coverage <= tiny) return;
        coverage = std::min(coverage, 1.0f);
        if (!runs.empty()) {
            Run& last = runs.back();
            // Joins touching pixels of nearly equal coverage; the run keeps the coverage it
            // started with.
            if (last.y == y && last.x1 == x0 && std::fabs(last.coverage - coverage) < tiny) {
                last.x1 = x1;
                return;
            }
        }
        runs.push_back({y, x0, x1, coverage});
    };
    for (int y = y0; y < y1; ++y) {
        while (next < order.size() && edges[order[next]].y0 < float(y + 1)) active.push_back(order[next++]);
        std::erase_if(active, [&](size_t i) { return edges[i].y1 <= float(y); });
        if (active.empty()) continue;
        marks.clear();
        for (int s = 0; s < SubRows; ++s) {
            const float ys = float(y) + (float(s) + 0.5f) / SubRows;
            crossings.clear();
            for (size_t i : active) {
                const Edge& e = edges[i];
                // The half-open test counts a vertex shared by two stacked edges once, not twice.
                if (e.y0 <= ys && ys < e.y1) crossings.push_back({e.x0 + (ys - e.y0) * e.slope, e.dir});
            }
            if (crossings.size() < 2) continue;
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            int winding = 0;
            float start = 0;
            for (const Crossing& c : crossings) {
                const int before = winding;
                // Overlapping spans 0..10 and 5..15 give windings 1, 2, 1, 0, hence one interval
                // 0..15.
                winding += c.dir;
                if (before == 0 && winding != 0)
                    start = c.x;
                else if (before != 0 && winding == 0)
                    AddInterval(start, c.x, clipX0, clipX1);
            }
        }
        if (marks.empty()) continue;
        std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.x < b.x; });
        // Between marks the coverage is the level of whole pixels; at a mark it has its own.
        float level = 0;
        int previous = 0;
        bool any = false;
        for (size_t i = 0; i < marks.size();) {
            const int x = marks[i].x;
            float point = 0, delta = 0;
            for (; i < marks.size() && marks[i].x == x; ++i) {
                point += marks[i].point;
                delta += marks[i].delta;
            }
            // The gap before this mark takes the level from before its delta, so it is emitted
            // first.
            if (any && previous + 1 < x) emit(y, previous + 1, x, level);
            level += delta;
            emit(y, x, x + 1, level + point);
            previous = x;
            any = true;
        }
    }
    return runs;
}

}  // namespace Engine::Gfx
