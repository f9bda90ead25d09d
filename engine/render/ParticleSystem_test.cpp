/*
 * Runs two emitters from a small scene through the engine harness and checks their counts, playing
 * state and velocity after a number of steps. SetUp writes the build list and the scene before it
 * boots the engine. One emitter starts on a hidden object, so switching that on exercises
 * OnEnable, while the other has playOnAwake off and waits for an explicit Play.
 */
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

namespace {

struct ParticleTest : ::testing::Test {
    Testing::EngineHarness h;
    void SetUp() override {
        h.WriteAsset("build.json", R"({"scenes": ["Fx"]})");
        h.WriteAsset("scenes/Fx.json", R"({"objects": [
          {"name": "Hint", "active": false, "components": [{"type": "Engine.ParticleSystem", "fields": {
            "rateOverTime": 30, "startLifetime": 0.5, "maxParticles": 100}}]},
          {"name": "Burst", "components": [{"type": "Engine.ParticleSystem", "fields": {
            "playOnAwake": false, "loop": false, "duration": 0.2, "burstCount": 12, "rateOverTime": 0,
            "startLifetime": 0.4, "gravityModifier": 1}}]}]})");
        h.SetStartupHooks(false);
        ASSERT_TRUE(h.Boot());
    }
    ParticleSystem* Get(const char* name) {
        // Passing true includes inactive objects; the hidden emitter would not be found without
        // it.
        for (auto* ps : SceneManager::FindObjectsOfType<ParticleSystem>(true))
            if (ps->gameObject()->name() == name) return ps;
        return nullptr;
    }
};

TEST_F(ParticleTest, AnEffectSwitchedOnPlaysAndEmitsAtItsRate) {
    ParticleSystem* ps = Get("Hint");
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(ps->isPlaying());
    ps->gameObject()->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    h.Step(60);
    // 30 a second living 0.5 s: about 15 alive at any time.
    EXPECT_NEAR(ps->particleCount(), 15, 2);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    h.Step(40);
    EXPECT_EQ(ps->particleCount(), 0);  // the live ones finished their lives
}

TEST_F(ParticleTest, BurstOnPlayFallsAndEndsAfterItsDuration) {
    ParticleSystem* ps = Get("Burst");
    ASSERT_NE(ps, nullptr);
    h.Step(3);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 12);
    h.Step(14);  // a little past its 0.2 s
    EXPECT_FALSE(ps->isPlaying());
    float vy = 0;
    for (auto& p : ps->Particles()) vy += p.velocity.y;
    // Launch speeds lie between 1 and 2 in all directions, while gravity has taken about 9.81 *
    // 0.2 = 2 off each vertical speed by now, so the average is clearly negative.
    EXPECT_LT(vy / ps->particleCount(), 0.0f);  // gravity pulls them down on average
    h.Step(30);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    // Play has just emitted its burst of 12, so this shows that clearing removes live particles at
    // once.
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

}  // namespace
