#pragma once
#include <cstdint>
#include <random>

namespace Engine {

// The game's random source (never used for cryptography). One seed (--seed) makes a run
// reproducible; unseeded runs start from the clock.
class Random {
public:
    static void InitState(uint64_t seed) { Engine().seed(seed); }
    // Inclusive of min, exclusive of max; min when max <= min.
    static int Range(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max - 1)(Engine());
    }
    // Inclusive of both ends.
    static float Range(float min, float max) {
        if (max <= min) return min;
        return std::uniform_real_distribution<float>(min, max)(Engine());
    }
    static float value() { return Range(0.0f, 1.0f); }
    static std::mt19937_64& Engine() {
        static std::mt19937_64 e{std::random_device{}()};
        return e;
    }
};

}  // namespace Engine
