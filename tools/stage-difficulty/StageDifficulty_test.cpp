// The sampler's pairs, the rank correlation, and the tool end to end on a few stages.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "tests/support/ToolRun.h"
#include "tools/stage-difficulty/Spearman.h"
#include "tools/stage-difficulty/StrokeSampler.h"

namespace Plume::Tools {
namespace {

// Checks the default set against the limits in StrokeModel, so a change to the model's figures can
// also move the statistical bounds at the end.
TEST(StrokeSamplerTest, TheFixedSetIsPlausibleAndTheSameOnEveryRun) {
    const auto pairs = SampleStrokePairs();
    ASSERT_GE(pairs.size(), 200u);
    EXPECT_EQ(pairs.size(), static_cast<size_t>(SamplerPairs));
    const auto again = SampleStrokePairs();
    const StrokeModel m;
    int bent = 0, leftOutward = 0, rightOutward = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        for (const SampledStroke* s : {&pairs[i].left, &pairs[i].right}) {
            ASSERT_GE(s->points.size(), 2u);
            EXPECT_EQ(s->points.front().x, 0);
            EXPECT_EQ(s->points.front().y, 0);
            float reach = 0;
            for (size_t k = 1; k < s->points.size(); ++k)
                reach += std::hypot(s->points[k].x - s->points[k - 1].x, s->points[k].y - s->points[k - 1].y);
            // The segment lengths are summed in float, so the reach may miss its limits by
            // rounding; the slack absorbs that.
            EXPECT_GE(reach, m.minReach - 1e-4f);
            EXPECT_LE(reach, m.maxReach + 1e-4f);
            // Every stroke starts downward, within the heading range.
            EXPECT_LT(s->points[1].y, 0);
            // Three points mean a hinge, a knee and an end; a straight stroke has two. Both arms
            // are counted, so the total can reach twice the number of pairs.
            bent += s->points.size() == 3;
        }
        // Left arms are mirrored, so outward is negative x here and positive x for the right arm.
        leftOutward += pairs[i].left.points[1].x < 0;
        rightOutward += pairs[i].right.points[1].x > 0;
        ASSERT_EQ(pairs[i].left.points.size(), again[i].left.points.size());
        EXPECT_EQ(pairs[i].left.points.back().x, again[i].left.points.back().x);
        EXPECT_EQ(pairs[i].right.points.back().y, again[i].right.points.back().y);
    }
    // Both arms lean outward more often than inward (the headings run further out), and both
    // straight and bent strokes are drawn.
    EXPECT_GT(leftOutward, static_cast<int>(pairs.size()) / 2);
    // Headings run from -60 to 75 degrees, so about 75/135 or 56% lean outward: some 133 of 240
    // expected against a bound of 120.
    EXPECT_GT(rightOutward, static_cast<int>(pairs.size()) / 2);
    // With a straight share of 0.4, about 288 of the 480 strokes should bend, which lies between
    // the bounds of 240 and 480.
    EXPECT_GT(bent, static_cast<int>(pairs.size()));
    EXPECT_LT(bent, static_cast<int>(pairs.size()) * 2);
    // Another seed, other pairs.
    EXPECT_NE(SampleStrokePairs(1, SamplerSeed + 1)[0].right.points.back().x, pairs[0].right.points.back().x);
}

TEST(SpearmanTest, RanksWithTies) {
    struct Case {
        std::vector<double> x, y;
        double rho;
    };
    // The tied case works out by hand: the rank deviations give sxy = 4.5, sxx = 5 and syy = 4.5,
    // so rho is 4.5 / sqrt(22.5) = 0.9486833. The last two cases cover the early returns for a
    // constant series and for fewer than two values.
    const Case cases[] = {
        {{1, 2, 3, 4}, {10, 20, 30, 40}, 1.0},
        {{1, 2, 3, 4}, {9, 1, 0.5, 0}, -1.0},
        {{1, 2, 3, 4, 5}, {1, 3, 2, 5, 4}, 0.8},
        // Ties take the mean rank: y ranks 1.5 1.5 3 4.
        {{1, 2, 3, 4}, {0, 0, 1, 2}, 0.9486833},
        {{1, 2, 3}, {5, 5, 5}, 0.0},
        {{1}, {1}, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(Spearman(c.x, c.y), c.rho, 1e-6);
}

#ifdef STAGE_DIFFICULTY_BINARY
// The variables prefix the command, so they apply to the child process alone; the dummy SDL
// drivers let it run without a display or sound device.
std::string Tool() {
    return std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PLUME_ASSETS='") + PLUME_SOURCE +
           "/assets' " + STAGE_DIFFICULTY_BINARY;
}

TEST(StageDifficultyToolTest, MeasuresStagesAndFindsStrokesThatClearAnother) {
    const std::string err = ::testing::TempDir() + "stage-difficulty-err.txt";
    auto run = Engine::Testing::RunTool(Tool() + " --stages 1-2 --pairs 12 --jobs 2 --json", err);
    ASSERT_EQ(run.code, 0) << run.err;
    // With --json the whole report is a single line on standard output, which is why out[0] can be
    // parsed as a complete document.
    ASSERT_EQ(run.out.size(), 1u);
    auto doc = nlohmann::json::parse(run.out[0]);
    ASSERT_EQ(doc["stages"].size(), 2u);
    for (const auto& row : doc["stages"]) {
        EXPECT_EQ(row["tried"], 12);
        EXPECT_EQ(row["notBuilt"], 0);
        EXPECT_NEAR(row["share"].get<double>() + row["difficulty"].get<double>(), 1.0, 1e-9);
        EXPECT_EQ(row["clearingPairs"].size(), row["cleared"].get<size_t>());
        // Each stage is played with every other stage's stored strokes too.
        for (int by : row["clearedBy"]) EXPECT_NE(by, row["stage"].get<int>());
    }
    EXPECT_NE(run.err.find("attempts"), std::string::npos);
    // The same figures from one worker as from two.
    auto one = Engine::Testing::RunTool(Tool() + " --stages 1-2 --pairs 12 --jobs 1 --json", err);
    ASSERT_EQ(one.code, 0);
    // Only the stages are compared: splitting the work between processes must not change a result.
    EXPECT_EQ(nlohmann::json::parse(one.out[0])["stages"], doc["stages"]);
}

TEST(StageDifficultyToolTest, UsageErrorsExitTwo) {
    const std::string err = ::testing::TempDir() + "stage-difficulty-err.txt";
    EXPECT_EQ(Engine::Testing::RunTool(Tool() + " --help", err).code, 0);
    // In turn: an empty sample, a range starting below stage 1, a reversed range, a non-number and
    // an unknown option. Each must leave standard output empty, so a script never takes an error
    // for a report.
    for (const char* args : {" --pairs 0", " --stages 0-3", " --stages 2-1", " --stages x", " --bogus"}) {
        auto run = Engine::Testing::RunTool(Tool() + args, err);
        EXPECT_EQ(run.code, 2) << args;
        EXPECT_TRUE(run.out.empty()) << args;
    }
}
#endif

}  // namespace
}  // namespace Plume::Tools
