#include "tools/stage-difficulty/StrokeSampler.h"

#include <cmath>

namespace Plume::Tools {
namespace {

// splitmix64: small, fast and fully specified, so a seed means the same pairs everywhere.
class Generator {
public:
    explicit Generator(uint64_t seed) : state(seed) {}
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi).
    double Uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1p-53;
    }

private:
    uint64_t state;
};

constexpr double DegToRad = 3.14159265358979323846 / 180.0;

// Straight down turned by `degrees` toward +x (outward for a right arm).
Engine::Vector2 Heading(double degrees) {
    const double a = degrees * DegToRad;
    return {static_cast<float>(std::sin(a)), static_cast<float>(-std::cos(a))};
}

SampledStroke DrawArm(Generator& g, const StrokeModel& m) {
    const double reach = g.Uniform(m.minReach, m.maxReach);
    const double heading = g.Uniform(m.minHeading, m.maxHeading);
    const bool straight = g.Uniform(0, 1) < m.straightShare;
    // Drawn even for a straight stroke, so that one arm's shape never shifts the other's figures.
    const double bendAt = g.Uniform(m.minBendAt, m.maxBendAt);
    const double bend = g.Uniform(-m.maxBend, m.maxBend);
    SampledStroke s;
    s.points.push_back({0, 0});
    const Engine::Vector2 first = Heading(heading);
    if (straight) {
        s.points.push_back({first.x * static_cast<float>(reach), first.y * static_cast<float>(reach)});
        return s;
    }
    const auto a = static_cast<float>(reach * bendAt), b = static_cast<float>(reach * (1 - bendAt));
    const Engine::Vector2 knee{first.x * a, first.y * a};
    const Engine::Vector2 second = Heading(heading + bend);
    s.points.push_back(knee);
    s.points.push_back({knee.x + second.x * b, knee.y + second.y * b});
    return s;
}

}  // namespace

std::vector<SampledPair> SampleStrokePairs(int count, uint64_t seed, const StrokeModel& model) {
    Generator g(seed);
    std::vector<SampledPair> pairs;
    for (int i = 0; i < count; ++i) {
        SampledPair p;
        p.left = DrawArm(g, model);
        for (auto& pt : p.left.points) pt.x = -pt.x;
        p.right = DrawArm(g, model);
        pairs.push_back(std::move(p));
    }
    return pairs;
}

}  // namespace Plume::Tools
