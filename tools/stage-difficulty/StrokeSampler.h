#pragma once
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"

namespace Plume::Tools {

// One arm as a finger draws it: points relative to its hinge, the first (0, 0). Right-arm offsets
// as drawn; a left arm's are the mirror image (x negated), so "outward" means the same for both.
struct SampledStroke {
    std::vector<Engine::Vector2> points;
};

struct SampledPair {
    SampledStroke left;
    SampledStroke right;
};

// The fixed model of what a player draws, with the figures it is made of. Each arm is drawn on its
// own: a reach (the stroke's length), a first heading measured from straight down (positive turns
// outward, away from the other hinge), and either a straight line or one bend partway along.
struct StrokeModel {
    float minReach = 1.0f;
    float maxReach = 7.5f;
    float minHeading = -60.0f;  // degrees from straight down; negative leans inward
    float maxHeading = 75.0f;
    float straightShare = 0.4f;
    float minBendAt = 0.3f;  // share of the reach drawn before the bend
    float maxBendAt = 0.7f;
    float maxBend = 70.0f;  // degrees, either way
};

// The seed and size of the set every stage is measured with.
inline constexpr uint64_t SamplerSeed = 30;
inline constexpr int SamplerPairs = 240;

// `count` pairs drawn from `seed`: the same figures on every machine (a generator and
// distributions of our own, not the standard library's implementation-defined ones).
std::vector<SampledPair> SampleStrokePairs(int count = SamplerPairs, uint64_t seed = SamplerSeed,
                                           const StrokeModel& model = {});

}  // namespace Plume::Tools
