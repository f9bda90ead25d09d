/*
 * Boots an engine on a scene with one button and drives that button's Animator through a parameter
 * and through Play. SetUp runs before each test and leaves the animator in Idle with the button at
 * y = 1; Step then runs frames, in which Update follows the transition and moves the transform.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

namespace {

struct AnimatorTest : ::testing::Test {
    Testing::EngineHarness h;
    void SetUp() override {
        h.WriteAsset("build.json", R"({"scenes": ["Switch"]})");
        // A switch button that sinks when pressed, as a stage template holds it.
        h.WriteAsset("scenes/Switch.json",
                     R"({"objects": [{"name": "Button", "position": [2, 1, 0], "components": [
          {"type": "Engine.Animator", "fields": {
            "states": [{"name": "Idle", "hasPose": true},
                       {"name": "Push", "hasPose": true, "positionOffset": [0, -0.2, 0], "scale": [1, 0.5, 1], "duration": 0.1}],
            "transitions": [{"from": "Idle", "to": "Push", "parameter": "Is_Push", "value": true}]}}]}]})");
        h.SetStartupHooks(false);
        ASSERT_TRUE(h.Boot());
        anim = GameObject::Find("Button")->GetComponent<Animator>();
        ASSERT_NE(anim, nullptr);
    }
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, BoolParameterMovesToTheStateAndEasesIntoItsPose) {
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    EXPECT_FALSE(anim->GetBool("Is_Push"));
    h.Step(5);
    EXPECT_EQ(anim->CurrentStateName(), "Idle");
    anim->SetBool("Is_Push", true);
    // One frame is enough to change state, because Update checks transitions before it advances
    // the ease.
    h.Step(1);
    EXPECT_EQ(anim->CurrentStateName(), "Push");
    EXPECT_GT(anim->transform()->localPosition().y, 0.8f);  // on its way, not there yet
    h.Step(10);
    // The rest height of 1 plus the offset of -0.2; x has no offset and keeps its 2.
    EXPECT_NEAR(anim->transform()->localPosition().y, 0.8f, 1e-5f);
    EXPECT_NEAR(anim->transform()->localScale().y, 0.5f, 1e-5f);
    EXPECT_NEAR(anim->transform()->localPosition().x, 2.0f, 1e-5f);
    // No transition back is authored: it stays pressed.
    anim->SetBool("Is_Push", false);
    h.Step(5);
    EXPECT_EQ(anim->CurrentStateName(), "Push");
}

TEST_F(AnimatorTest, PlayJumpsAndAnUnknownStateIsRefused) {
    EXPECT_TRUE(anim->Play("Push"));
    EXPECT_TRUE(anim->IsInState("Push"));
    // A refused name leaves the current state as it was.
    EXPECT_FALSE(anim->Play("Nope"));
    EXPECT_EQ(anim->CurrentStateName(), "Push");
    EXPECT_TRUE(anim->Play("Idle"));
    h.Step(10);
    // Is_Push is not set in this test, so no transition leads back to Push, and Idle eases to the
    // rest height.
    EXPECT_NEAR(anim->transform()->localPosition().y, 1.0f, 1e-5f);
}

}  // namespace
