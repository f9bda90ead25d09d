#include "engine/gfx/CoverageMask.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace Engine::Gfx {
namespace {

// Coverage of each pixel of one row, from the runs.
std::map<int, float> Row(const std::vector<CoverageMask::Run>& runs, int y) {
    std::map<int, float> row;
    for (const auto& r : runs)
        if (r.y == y)
            for (int x = r.x0; x < r.x1; ++x) row[x] += r.coverage;
    return row;
}

TEST(CoverageMaskTest, EdgePixelsGetTheShareTheyCover) {
    CoverageMask m;
    // x from 10.5 to 20.25, rows 10 and 11 whole, row 12 a quarter (y up to 12.25).
    std::vector<Vector2> rect{{10.5f, 10}, {20.25f, 10}, {20.25f, 12.25f}, {10.5f, 12.25f}};
    m.AddPolygon(rect);
    const auto& runs = m.Rasterize(0, 0, 100, 100);
    auto row = Row(runs, 10);
    EXPECT_NEAR(row[10], 0.5f, 1e-4);
    EXPECT_NEAR(row[15], 1.0f, 1e-4);
    EXPECT_NEAR(row[20], 0.25f, 1e-4);
    EXPECT_EQ(row.count(9) + row.count(21), 0u);
    EXPECT_NEAR(Row(runs, 12)[15], 0.25f, 1e-4);
    EXPECT_TRUE(Row(runs, 13).empty());
    // The whole pixels of a row come as one run.
    int wholeRuns = 0;
    for (const auto& r : runs) wholeRuns += r.y == 10 && r.coverage > 0.999f;
    EXPECT_EQ(wholeRuns, 1);
}

TEST(CoverageMaskTest, PiecesUniteHolesCutAndTheClipHolds) {
    struct Case {
        const char* what;
        std::vector<std::vector<Vector2>> pieces;
        std::vector<bool> holes;
        int x;
        float coverage;
    } cases[] = {
        // Two overlapping squares of opposite windings: covered once where they overlap.
        {"overlap",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 0}, {5, 10}, {15, 10}, {15, 0}}},
         {false, false},
         7,
         1},
        {"overlap, second only",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 0}, {5, 10}, {15, 10}, {15, 0}}},
         {false, false},
         12,
         1},
        // A ring: the hole is empty, the band is not.
        {"hole",
         {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{5, 0}, {15, 0}, {15, 20}, {5, 20}}},
         {false, true},
         10,
         0},
        {"band",
         {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{5, 0}, {15, 0}, {15, 20}, {5, 20}}},
         {false, true},
         2,
         1},
        // Nothing of a flat polygon, nothing outside the clip (x 0..30).
        {"flat", {{{0, 5}, {10, 5}, {20, 5}}}, {false}, 5, 0},
        {"clipped", {{{20, 0}, {40, 0}, {40, 10}, {20, 10}}}, {false}, 35, 0},
    };
    for (const Case& c : cases) {
        CoverageMask m;
        for (size_t i = 0; i < c.pieces.size(); ++i) m.AddPolygon(c.pieces[i], c.holes[i]);
        auto row = Row(m.Rasterize(0, 0, 30, 30), 4);
        EXPECT_NEAR(row.count(c.x) ? row[c.x] : 0.0f, c.coverage, 1e-4) << c.what;
        for (auto& [x, v] : row) EXPECT_LE(v, 1.0001f) << c.what;
    }
}

}  // namespace
}  // namespace Engine::Gfx
