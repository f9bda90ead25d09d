#include "game/play/Crane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/StageData.h"
#include "game/play/PlayLayers.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;
using Plume::Crane;

namespace {

std::string ReadShipped(const std::string& relative) {
    std::ifstream in(Testing::EngineHarness::ShippedAssets() + "/" + relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

constexpr int RightArmLayer = 15;

struct CraneTest : ::testing::Test {
    std::unique_ptr<Testing::EngineHarness> h;
    Crane* crane = nullptr;
    std::unique_ptr<Plume::StageData> data;
    int ended = 0;

    // Ground: the top of a floor at `floorTop` (none when below -50).
    // With `crossed`, each arm is drawn across the middle to the other side, both on the arms' own
    // layer, as a player's strokes are.
    void Start(float delta = 1.0f / 60.0f, int openAngle = 30, int closeAngle = 30, float floorTop = -100,
               float descentAmount = 3.0f, bool crossed = false) {
        h = std::make_unique<Testing::EngineHarness>();
        h->delta = delta;
        h->WriteAsset("build.json", R"({"scenes": ["CraneTest"]})");
        h->WriteAsset("templates/Crane.json", ReadShipped("templates/Crane.json"));
        h->WriteAsset(
            "resources/GameConfig.json",
            R"({"type": "Plume.GameConfig", "fields": {"Crane": {"DescentSpeed": 3.0, "RiseSpeed": 3.0, "OpenAngle": )" +
                std::to_string(openAngle) + R"(, "CloseAngle": )" + std::to_string(closeAngle) + "}}}");
        std::string floor =
            floorTop > -50
                ? R"(,{"name": "Floor", "position": [0, )" + std::to_string(floorTop - 0.5f) +
                      R"(, 0], "components": [{"type": "Engine.BoxCollider", "fields": {"size": [20, 1, 1]}}]})"
                : "";
        h->WriteAsset("scenes/CraneTest.json", R"({"objects": [
            {"name": "PlayLayers", "components": [{"type": "Plume.Game.PlayLayerSetup"}]},
            {"template": "templates/Crane.json", "name": "Crane", "active": false})" +
                                                   floor + "]}");
        h->SetStartupHooks(false);
        ASSERT_TRUE(h->Boot());
        crane = SceneManager::FindObjectOfType<Crane>(true);
        ASSERT_NE(crane, nullptr);
        data = std::make_unique<Plume::StageData>();
        data->startPosition = {0, 5};
        data->descentAmount = descentAmount;
        crane->Initialize(data.get());
        // An arm on each side: a stroke straight down from the hinge, as boxes under the arm root.
        // The right one on a layer of its own that ignores the left, so that closed arms need not meet.
        Physics::IgnoreLayerCollision(Plume::Game::PlayLayers::Arm, RightArmLayer);
        Physics::IgnoreLayerCollision(Plume::Game::PlayLayers::Crane, RightArmLayer);
        Physics::IgnoreLayerCollision(Plume::Game::PlayLayers::ArmRoot, RightArmLayer);
        for (Transform* root : {crane->armRootL.get(), crane->armRootR.get()}) {
            const bool right = root == crane->armRootR.get();
            GameObject* seg = GameObject::Create("Segment");
            seg->setLayer(right && !crossed ? RightArmLayer : Plume::Game::PlayLayers::Arm);
            seg->transform()->SetParent(root, false);
            if (crossed) {
                // From the hinge down and 1.6 across, past the other hinge.
                const float dx = right ? -1.6f : 1.6f;
                seg->transform()->setLocalPosition({dx / 2, -1, 0});
                seg->transform()->setLocalRotation(std::atan2(-2.0f, dx) * 57.29578f);
                seg->transform()->setLocalScale({std::sqrt(dx * dx + 4.0f), 0.3f, 1});
            } else {
                seg->transform()->setLocalPosition({0, -1, 0});
                seg->transform()->setLocalRotation(90);
                seg->transform()->setLocalScale({2, 0.3f, 1});
            }
            seg->AddComponent<BoxCollider>();
        }
        h->Step();
        Rx::AddTo(crane->OnEndMovedAsObservalbe().Subscribe([this](Rx::Unit) { ++ended; }), crane);
    }
    HingeJoint* Joint(bool right) {
        return (right ? crane->armRootR : crane->armRootL)->GetComponent<HingeJoint>();
    }
    Rigidbody* Body() { return crane->myRigidbody.get(); }
    float Y() { return crane->myRigidbody->transform()->position().y; }
    bool DescentEffectOn() { return crane->descentEffect->activeSelf(); }
    int FramesFor(float seconds) { return static_cast<int>(seconds / h->delta + 0.5f); }
};

TEST_F(CraneTest, InitializePlacesTheCraneAndSwitchesItOn) {
    Start();
    EXPECT_TRUE(crane->gameObject()->activeInHierarchy());
    EXPECT_EQ(crane->transform()->localPosition(), Vector3(0, 5, 0));
    EXPECT_FLOAT_EQ(crane->StartPositionY(), 5);
    EXPECT_FLOAT_EQ(crane->DescentAmount(), 3);
    EXPECT_TRUE(Body()->isKinematic);
}

// Limits and targets the joints get, and that the arms really open outward and close inward.
struct AngleCase {
    int open, close;
};
class CraneAngles : public CraneTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(CraneAngles, OpenOutwardThenCloseInward) {
    const AngleCase c = GetParam();
    Start(1.0f / 60.0f, c.open, c.close);
    crane->OnStart();
    h->Step(FramesFor(1.9f));
    HingeJoint* l = Joint(false);
    HingeJoint* r = Joint(true);
    EXPECT_FLOAT_EQ(l->limits.min, -c.open);
    EXPECT_FLOAT_EQ(l->limits.max, c.close);
    EXPECT_FLOAT_EQ(r->limits.min, c.open);
    EXPECT_FLOAT_EQ(r->limits.max, -c.close);
    EXPECT_FLOAT_EQ(l->spring.targetPosition, -c.open);
    EXPECT_FLOAT_EQ(r->spring.targetPosition, c.open);
    EXPECT_NEAR(l->Angle(), -c.open, 1.0f);
    EXPECT_NEAR(r->Angle(), c.open, 1.0f);
    // The arm middles (a unit below each hinge) move away from the middle.
    Transform* tipL = crane->armRootL->GetChild(0);
    Transform* tipR = crane->armRootR->GetChild(0);
    EXPECT_LT(tipL->position().x, crane->armRootL->position().x - 0.1f);
    EXPECT_GT(tipR->position().x, crane->armRootR->position().x + 0.1f);
    // After the opening the springs are off and the arms hold their angle through the descent.
    h->Step(FramesFor(0.3f));
    EXPECT_FALSE(l->useSpring);
    EXPECT_EQ(l->axis, Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(l->spring.targetPosition, 0);
    EXPECT_FLOAT_EQ(l->spring.spring, 100);  // strength and damper kept
    const float heldL = l->Angle();
    h->StepUntil([&] { return !DescentEffectOn(); }, FramesFor(3));
    EXPECT_NEAR(l->Angle(), heldL, 0.5f);
    // Closing: toward +close on the left, -close on the right, so the tips swing inward.
    h->Step(FramesFor(2.5f));
    EXPECT_FLOAT_EQ(l->spring.targetPosition, c.close);
    EXPECT_FLOAT_EQ(r->spring.targetPosition, -c.close);
    EXPECT_NEAR(l->Angle(), c.close, 1.5f);
    EXPECT_NEAR(r->Angle(), -c.close, 1.5f);
    EXPECT_GT(tipL->position().x, crane->armRootL->position().x + 0.1f);
    EXPECT_LT(tipR->position().x, crane->armRootR->position().x - 0.1f);
}

INSTANTIATE_TEST_SUITE_P(ShippedAndConsoleRange, CraneAngles,
                         ::testing::Values(AngleCase{30, 30}, AngleCase{30, 60}, AngleCase{10, 20}));

TEST_F(CraneTest, UnobstructedDescentLastsAboutASecondAndStopsWithinAFramesTravel) {
    for (float delta : {1.0f / 60.0f, 1.0f / 120.0f}) {
        Start(delta);
        crane->OnStart();
        h->StepUntil([&] { return !Body()->isKinematic; }, 5);
        h->Step(FramesFor(2.0f) - 1);
        const float startY = Y();
        EXPECT_NEAR(startY, 5.0f, 0.02f) << delta;
        int frames = 0;
        while (DescentEffectOn() && frames < FramesFor(5)) {
            h->Step();
            ++frames;
        }
        // Frames without a physics step (two in a row at 120 Hz) are not taken for a block.
        EXPECT_NEAR(frames * delta, 1.0f, 0.1f) << delta;
        EXPECT_LE(Y(), 2.0f + 1e-3f) << delta;
        EXPECT_GT(Y(), 2.0f - 3.0f * delta - 0.07f) << delta;
        EXPECT_NEAR(Body()->Velocity().y, 0.0f, 1e-4f);
        h.reset();
    }
}

TEST_F(CraneTest, BlockedDescentEndsWhereItIsAndGoesOnClosing) {
    // The arms hang 2 units below the hinges, which sit 0.45 below the body: a floor at 1.0
    // stops the body about 3.4 units up, short of its end height of 2.
    Start(1.0f / 60.0f, 30, 30, 1.0f);
    crane->OnStart();
    h->Step(FramesFor(2.0f));
    ASSERT_TRUE(h->StepUntil([&] { return !DescentEffectOn(); }, FramesFor(3)));
    EXPECT_GT(Y(), 2.5f);
    EXPECT_LT(Y(), 4.5f);
    h->Step(2);
    EXPECT_TRUE(Joint(false)->useSpring);
    EXPECT_FLOAT_EQ(Joint(false)->spring.targetPosition, 30);
}

TEST_F(CraneTest, CloseTakesThreeSecondsThenRiseReturnsAndEndsOnce) {
    Start();
    crane->OnStart();
    h->Step(FramesFor(2.0f));
    ASSERT_TRUE(h->StepUntil([&] { return !DescentEffectOn(); }, FramesFor(3)));
    const float bottom = Y();
    // The arms stop closing well before 3 s; the crane still waits.
    h->Step(FramesFor(2.9f));
    EXPECT_NEAR(Y(), bottom, 0.01f);
    EXPECT_NEAR(Body()->Velocity().y, 0.0f, 1e-3f);
    h->Step(FramesFor(0.3f));
    EXPECT_GT(Y(), bottom + 0.1f);  // rising
    ASSERT_TRUE(h->StepUntil([&] { return ended > 0; }, FramesFor(3)));
    EXPECT_GE(Y(), 5.0f);
    EXPECT_LT(Y(), 5.1f);
    EXPECT_TRUE(Body()->isKinematic);
    EXPECT_TRUE(crane->armRootL->GetComponent<Rigidbody>()->isKinematic);
    h->Step(FramesFor(2));
    EXPECT_EQ(ended, 1);
    EXPECT_NEAR(Y(), 5.0f, 0.1f);  // it stays there
    // The sequence runs at most once.
    crane->OnStart();
    h->Step(FramesFor(3));
    EXPECT_EQ(ended, 1);
}

TEST_F(CraneTest, SparkFreezesEverythingAndTheEndNeverComes) {
    Start();
    crane->OnStart();
    h->Step(FramesFor(2.3f));
    const float y = Y();
    crane->Spark();
    EXPECT_TRUE(crane->smokeEffect->activeSelf());
    h->Step(FramesFor(10));
    EXPECT_NEAR(Y(), y, 0.07f);
    EXPECT_TRUE(Body()->isKinematic);
    EXPECT_FALSE(DescentEffectOn());  // the descent ended as blocked
    EXPECT_EQ(ended, 0);
}

TEST_F(CraneTest, DestroyedMidSequenceEndsQuietly) {
    Start();
    int endedAfter = 0;
    auto keep = crane->OnEndMovedAsObservalbe().Subscribe([&](Rx::Unit) { ++endedAfter; });
    crane->OnStart();
    h->Step(FramesFor(2.5f));
    Object::Destroy(crane->gameObject());
    h->Step(FramesFor(8));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(endedAfter, 0);
    keep->Dispose();
}

}  // namespace

// Two arms drawn across each other pass through each other: they open and close as far as straight
// ones instead of locking together at the hinges.
TEST_F(CraneTest, CrossedArmsOpenAndCloseFreely) {
    Start(1.0f / 60.0f, 30, 30, -100, 3.0f, true);
    crane->OnStart();
    h->Step(FramesFor(1.9f));
    EXPECT_NEAR(Joint(false)->Angle(), -30, 1.5f);
    EXPECT_NEAR(Joint(true)->Angle(), 30, 1.5f);
    h->StepUntil([&] { return !DescentEffectOn(); }, FramesFor(4));
    h->Step(FramesFor(2.5f));
    EXPECT_NEAR(Joint(false)->Angle(), 30, 1.5f);
    EXPECT_NEAR(Joint(true)->Angle(), -30, 1.5f);
}

// Arms closing on the floor push the crane up; it is not flung away but keeps below its start.
TEST_F(CraneTest, ArmsClosingOnTheFloorDoNotFlingTheCraneUp) {
    Start(1.0f / 60.0f, 30, 30, 0.8f, 3.0f);
    crane->OnStart();
    h->StepUntil([&] { return !DescentEffectOn(); }, FramesFor(6));
    const float bottom = Y();
    float highest = bottom;
    for (int i = 0; i < FramesFor(2.9f); ++i) {
        h->Step();
        highest = std::max(highest, Y());
    }
    EXPECT_LT(highest - bottom, 1.0f);
    EXPECT_LT(highest, 5.0f);
}
