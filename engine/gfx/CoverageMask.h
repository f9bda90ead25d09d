#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/Math.h"

namespace Engine::Gfx {

// How much of each pixel a set of polygons covers, for anti-aliased edges. The polygons are united
// (a point inside any of them is inside), so a shape built from overlapping pieces (a stroke's
// segments and round joins) is covered once: no seams, no doubled alpha where pieces meet. Each row
// is sampled on `SubRows` lines; along a line coverage is exact. Pixels, origin top-left.
class CoverageMask {
public:
    static constexpr int SubRows = 8;

    // One horizontal run of equal coverage: pixels [x0, x1) of row y, `coverage` in (0, 1].
    struct Run {
        int y, x0, x1;
        float coverage;
    };

    void Clear();
    // Adds a closed polygon (the last point joins the first; either winding). A hole cuts its inside
    // out of the one piece it lies in (a ring: the outer edge added, the inner one as a hole).
    void AddPolygon(std::span<const Vector2> points, bool hole = false);
    bool Empty() const { return edges.empty(); }

    // The runs of every covered pixel inside the clip (x0, y0 inclusive; x1, y1 exclusive), row by
    // row. Reuses its own storage between calls.
    const std::vector<Run>& Rasterize(int clipX0, int clipY0, int clipX1, int clipY1);

private:
    struct Edge {
        float x0, y0, x1, y1;  // y0 < y1
        float slope;           // dx / dy
        int dir;               // winding contribution
    };
    struct Crossing {
        float x;
        int dir;
    };
    struct Mark {
        int x;
        float point;  // coverage of pixel x alone
        float delta;  // change of the run level from pixel x on
    };
    void AddInterval(float a, float b, int clipX0, int clipX1);

    std::vector<Edge> edges;
    std::vector<size_t> order, active;
    std::vector<Crossing> crossings;
    std::vector<Mark> marks;
    std::vector<Run> runs;
    float minY = 0, maxY = 0;
};

}  // namespace Engine::Gfx
