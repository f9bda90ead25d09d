/*
 * Runs the physics components through whole engine frames and checks what game code would see:
 * transforms, callbacks, queries and joint angles. Each test boots an empty scene in its own
 * harness, builds objects with Box and Body, edits fields or transforms, and lets frames pass.
 * Frames last 1/60 s and physics steps 0.02 s, so six frames carry five steps and a single frame
 * may carry none; waits are chosen with that in mind. Edits reach Box2D at the next sync, for
 * static colliders up to eight steps later, and probes note callbacks for the checks that follow.
 * A few tests look into the Box2D world directly to count bodies and fixtures or read mass.
 */
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

namespace {

// Records the trigger callbacks its object gets.
class TriggerProbe : public Behaviour {
    ENGINE_TYPE(TriggerProbe, Behaviour, "Test.TriggerProbe")

public:
    // Names are kept instead of pointers, so the record can still be read after the other object
    // is destroyed.
    std::vector<std::string> entered, exited;
    void OnTriggerEnter(Collider* other) override { entered.push_back(other->gameObject()->name()); }
    void OnTriggerExit(Collider* other) override { exited.push_back(other->gameObject()->name()); }
};

// Throws from its trigger callback, something that is not a std::exception.
class ThrowingProbe : public Behaviour {
    ENGINE_TYPE(ThrowingProbe, Behaviour, "Test.ThrowingProbe")

public:
    int entries = 0;
    void OnTriggerEnter(Collider*) override {
        // Counted before the throw, so the test can tell that the callback ran, and ran once.
        ++entries;
        throw 1;
    }
};

struct PhysicsTest : ::testing::Test {
    Testing::EngineHarness h;
    void SetUp() override {
        // The assets have to be in place before Boot. If Boot fails, the fatal assertion in SetUp
        // keeps the test body from running.
        h.WriteAsset("build.json", R"({"scenes": ["Empty"]})");
        h.WriteAsset("scenes/Empty.json", R"({"objects": []})");
        h.SetStartupHooks(false);
        ASSERT_TRUE(h.Boot());
    }
    // 1/60 s frames, so that some frames carry no step, as in the game.
    void Seconds(float s) { h.Step(static_cast<int>(s * 60 + 0.5f)); }

    // Makes a static box unless Body is added to it later. The size is set after AddComponent,
    // which is early enough because the fixture is built at the next sync.
    GameObject* Box(const char* name, Vector3 pos, Vector3 size, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->setPosition(pos);
        go->setLayer(layer);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    Rigidbody* Body(GameObject* go, bool kinematic = false) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        return rb;
    }
};

// The ground's top is at -0.5, so a crate of height 1 rests with its centre at 0. The fall of 2
// units takes about 0.64 s: at 0.5 s it is still on its way, at 2 s it rests, and at 3 s it has
// been still for well over the half second that sleep needs.
TEST_F(PhysicsTest, DynamicBoxFallsOntoStaticGroundAndSleepsAfterHalfASecondAtRest) {
    Box("Ground", {0, -1}, {10, 1});
    GameObject* crate = Box("Crate", {0, 2}, {1, 1});
    Rigidbody* rb = Body(crate);
    Seconds(0.5f);
    EXPECT_LT(crate->transform()->position().y, 2.0f);
    Seconds(1.5f);
    EXPECT_NEAR(crate->transform()->position().y, 0.0f, 0.05f);  // resting on the ground's top at -0.5
    Seconds(1.0f);
    EXPECT_TRUE(rb->IsSleeping());
    // At rest for less than 0.5 s it is still awake.
    rb->WakeUp();
    // 0.3 s after the wake is too short for sleep; with the next 0.5 s the rest adds up to 0.8 s.
    Seconds(0.3f);
    EXPECT_FALSE(rb->IsSleeping());
    Seconds(0.5f);
    EXPECT_TRUE(rb->IsSleeping());
}

TEST_F(PhysicsTest, EditedCollidersAreRebuilt) {
    GameObject* ground = Box("Ground", {0, -1}, {10, 1});
    GameObject* crate = Box("Crate", {0, 1}, {1, 1});
    Rigidbody* rb = Body(crate);
    Seconds(1.5f);
    ASSERT_NEAR(crate->transform()->position().y, 0.0f, 0.05f);
    // A trap door: the ground turns into a trigger and the crate falls through.
    ground->GetComponent<BoxCollider>()->isTrigger = true;
    // The crate may have fallen asleep by now. The ground's edit can take eight steps to be
    // noticed, which still leaves about 18 of the 25 steps in half a second, enough to fall more
    // than 0.5.
    rb->WakeUp();
    Seconds(0.5f);
    EXPECT_LT(crate->transform()->position().y, -0.5f);
    // A box made larger in place is felt as such.
    GameObject* shelf = Box("Shelf", {5, -1}, {1, 1});
    GameObject* ball = Box("Ball", {7, 1}, {0.5f, 0.5f});
    Body(ball);
    // At width 1 the shelf spans x 4.5 to 5.5 and the ball at 7 would miss it; at width 6 it spans
    // 2 to 8. Its top is at -0.5, so a ball of height 0.5 rests at -0.25.
    shelf->GetComponent<BoxCollider>()->size = {6, 1, 1};
    Seconds(1.0f);
    EXPECT_NEAR(ball->transform()->position().y, -0.25f, 0.05f);
}

// Sixty frames make one second, or 50 steps of 0.02 s. Six frames make 0.1 s, or five steps, so
// exactly one of them stays empty wherever in the cycle the count begins.
TEST_F(PhysicsTest, StepsAccumulateAtTwoHundredthsOfASecond) {
    long long before = Physics::StepCount();
    h.Step(60);
    EXPECT_EQ(Physics::StepCount() - before, 50);
    // One frame in six carries no step.
    int empty = 0;
    for (int i = 0; i < 6; ++i) {
        long long b = Physics::StepCount();
        h.Step();
        if (Physics::StepCount() == b) ++empty;
    }
    EXPECT_EQ(empty, 1);
}

TEST_F(PhysicsTest, ExplicitMassDoesNotChangeAsShapesAreAdded) {
    GameObject* arm = GameObject::Create("Arm");
    Rigidbody* rb = Body(arm);
    rb->mass = 2;
    rb->gravityScale = 0;
    rb->automaticInertia = false;
    rb->inertia = 0.5f;
    h.Step();
    b2Body* b = nullptr;
    // The arm is the one dynamic body in this scene; the world's own ground body is static.
    for (b2Body* x = PhysicsWorld::Box2DWorld()->GetBodyList(); x; x = x->GetNext())
        if (x->GetType() == b2_dynamicBody) b = x;
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 5; ++i) {
        GameObject* seg = GameObject::Create("Segment");
        seg->transform()->SetParent(arm->transform(), false);
        // The segments run down a diagonal, so each one shifts the shapes' common centre while
        // mass and inertia must hold.
        seg->transform()->setLocalPosition({0.5f * i, -0.5f * i, 0});
        seg->AddComponent<BoxCollider>()->size = {1, 0.8f, 1};
        h.Step();
        EXPECT_FLOAT_EQ(b->GetMass(), 2.0f);
        // Box2D gives the inertia about the body's origin, so the mass times the squared distance
        // to the centre of mass is taken off. With the centre at (0.25, -0.25) that is 0.75 - 2 *
        // 0.125 = 0.5.
        EXPECT_NEAR(b->GetInertia() - 2.0f * b2Dot(b->GetLocalCenter(), b->GetLocalCenter()), 0.5f, 1e-4f);
        EXPECT_EQ(arm->GetComponentsInChildren<BoxCollider>().size(), size_t(i + 1));
    }
    int fixtures = 0;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 5);  // one compound body
}

TEST_F(PhysicsTest, LayerMatrixKeepsLayersApartBeyondBox2DsSixteenBits) {
    // Box2D's own category bits are 16 wide, so layers 20, 25 and 27 can be told apart only
    // through the engine's filter and its 32 masks.
    Physics::IgnoreLayerCollision(20, 25);
    Physics::IgnoreLayerCollision(27, 25);
    // Asked in the opposite order from the call above, to show that the matrix is symmetric.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(25, 20));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(20, 21));
    Box("Floor", {0, -1}, {10, 1}, 25);
    GameObject* ghost = Box("Ghost", {0, 1}, {1, 1}, 20);
    GameObject* solid = Box("Solid", {3, 1}, {1, 1}, 21);
    Body(ghost);
    Body(solid);
    Seconds(1.5f);
    EXPECT_LT(ghost->transform()->position().y, -2.0f);  // fell through
    EXPECT_NEAR(solid->transform()->position().y, 0.0f, 0.05f);
    // A layer changed at run time is filtered again: the resting box now falls through the floor.
    solid->setLayer(27);
    // The box may be asleep on the floor after 1.5 s; waking it makes sure that it starts to fall
    // once the contact is filtered out.
    solid->GetComponent<Rigidbody>()->WakeUp();
    Seconds(1.0f);
    EXPECT_LT(solid->transform()->position().y, -1.0f);
    Physics::IgnoreLayerCollision(20, 25, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(20, 25));
}

// Entries count when either side has a rigid body, kinematic too; Box2D itself pairs nothing
// unless one body is dynamic.
struct TriggerCase {
    const char* name;
    int moverKind;  // 0 static collider, 1 kinematic, 2 dynamic (gravity off)
    // Same codes as moverKind.
    int zoneKind;
    bool moverIsTrigger;
    bool expectEntry;
};

// Joins the engine fixture with the parameter interface, so that a TEST_P body has both Box and
// Body and GetParam.
class TriggerPairs : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerPairs, EntryAndExitAfterTheSteps) {
    const TriggerCase& c = GetParam();
    GameObject* zone = Box("Zone", {0, 0}, {2, 2});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    auto* probe = zone->AddComponent<TriggerProbe>();
    GameObject* mover = Box("Mover", {5, 0}, {1, 1});
    mover->GetComponent<BoxCollider>()->isTrigger = c.moverIsTrigger;
    auto* moverProbe = mover->AddComponent<TriggerProbe>();
    auto kind = [&](GameObject* go, int k) {
        // Without a Rigidbody the collider stays on a static body of its own.
        if (k == 0) return;
        Rigidbody* rb = Body(go, k == 1);
        // With gravity off a dynamic body stays where the test puts it, so entries and exits come
        // from the moves below alone.
        rb->gravityScale = 0;
    };
    kind(zone, c.zoneKind);
    kind(mover, c.moverKind);
    // The mover spans x 4.5 to 5.5 and the zone -1 to 1, so nothing may be reported yet.
    h.Step(3);
    EXPECT_TRUE(probe->entered.empty());
    mover->transform()->setPosition({0.5f, 0, 0});  // the game moves it into the zone
    // A moved static collider is seen within eight steps; bodies at the next step.
    h.Step(12);
    if (c.expectEntry) {
        // Fatal on purpose: the next line reads element 0, which must exist.
        ASSERT_EQ(probe->entered.size(), 1u) << c.name;
        EXPECT_EQ(probe->entered[0], "Mover");
        ASSERT_EQ(moverProbe->entered.size(), 1u) << "both objects hear of it";
    } else {
        EXPECT_TRUE(probe->entered.empty()) << c.name;
    }
    h.Step(3);
    EXPECT_EQ(probe->entered.size(), c.expectEntry ? 1u : 0u) << "an entry is told once";
    // Leaving takes the same wait as entering, since a static mover is again noticed only at its
    // turn.
    mover->transform()->setPosition({5, 0, 0});
    h.Step(12);
    EXPECT_EQ(probe->exited.size(), c.expectEntry ? 1u : 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, TriggerPairs,
                         ::testing::Values(TriggerCase{"kinematic into static trigger", 1, 0, false, true},
                                           TriggerCase{"dynamic into static trigger", 2, 0, false, true},
                                           TriggerCase{"static into kinematic trigger", 0, 1, false, true},
                                           TriggerCase{"kinematic into kinematic trigger", 1, 1, false, true},
                                           TriggerCase{"kinematic trigger into static trigger", 1, 0, true,
                                                       true},
                                           TriggerCase{"static into static trigger", 0, 0, false, false}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in parameter
                             // names: "static into static trigger" becomes
                             // "static_into_static_trigger".
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST_F(PhysicsTest, TriggerRespectsTheLayerMatrixAndDestroyCleansUp) {
    Physics::IgnoreLayerCollision(8, 9);
    GameObject* zone = Box("Goal", {0, 0}, {2, 2}, 9);
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    auto* probe = zone->AddComponent<TriggerProbe>();
    // Arm and prize both lie inside the zone from the start, so the layer matrix alone explains
    // why just the prize is reported.
    GameObject* arm = Box("Arm", {0, 0}, {1, 1}, 8);
    Body(arm, true);
    GameObject* prize = Box("Prize", {0.2f, 0}, {1, 1}, 0);
    Body(prize)->gravityScale = 0;
    h.Step(3);
    ASSERT_EQ(probe->entered.size(), 1u);
    EXPECT_EQ(probe->entered[0], "Prize");
    // Destroying what is inside tells no exit and leaves nothing dangling.
    Object::Destroy(prize);
    Object::Destroy(arm);
    h.Step(3);
    EXPECT_TRUE(probe->exited.empty());
    int bodies = 0;
    for (b2Body* b = PhysicsWorld::Box2DWorld()->GetBodyList(); b; b = b->GetNext()) ++bodies;
    EXPECT_EQ(bodies, 2);  // the world's ground and the goal
}

TEST_F(PhysicsTest, KinematicIgnoresVelocityAndPushesWithMovePosition) {
    GameObject* paddle = Box("Paddle", {0, 0}, {1, 1});
    Rigidbody* rb = Body(paddle, true);
    rb->SetVelocity({5, 0, 0});
    // Ten frames carry at least eight steps; at 5 units a second the paddle would be near x 0.8 if
    // the velocity were applied.
    h.Step(10);
    EXPECT_FLOAT_EQ(paddle->transform()->position().x, 0.0f);
    rb->MovePosition({1, 0, 0});
    // Of two frames in a row at least one carries a step, and one step is enough, as MovePosition
    // covers the whole distance in it.
    h.Step(2);
    EXPECT_NEAR(paddle->transform()->position().x, 1.0f, 1e-4f);
    // Made dynamic, it keeps the velocity asked for from then on.
    rb->isKinematic = false;
    rb->gravityScale = 0;
    rb->SetVelocity({0, 2, 0});
    h.Step(1);
    EXPECT_NEAR(rb->Velocity().y, 2.0f, 1e-3f);
}

TEST_F(PhysicsTest, FrozenRotationAndSidewaysMotion) {
    Box("Slope", {0, -2}, {10, 1});
    GameObject* crane = Box("Crane", {0, 2}, {1, 1});
    Rigidbody* rb = Body(crane);
    rb->constraints = Rigidbody::FreezeRotation | Rigidbody::FreezePositionX;
    // A tilted block below: the crane lands on a corner but neither turns nor slides.
    GameObject* wedge = Box("Wedge", {0.45f, 0}, {1, 1});
    // Tilted and set off to the side, the wedge meets the crane away from its centre, which would
    // turn and push a free body.
    wedge->transform()->setRotation(30);
    Seconds(2);
    EXPECT_NEAR(crane->transform()->position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(crane->transform()->rotation(), 0.0f, 1e-3f);
    EXPECT_LT(crane->transform()->position().y, 2.0f);
    rb->SetVelocity({3, 3, 0});
    // Six frames carry five steps, or 0.1 s: unfrozen, the crane would have moved 0.3 sideways.
    h.Step(6);
    EXPECT_NEAR(crane->transform()->position().x, 0.0f, 1e-3f);
}

struct HingeRig {
    GameObject* base;
    GameObject* arm;
    Rigidbody* armBody;
    HingeJoint* joint;
};

// Builds an arm hinged to a kinematic base, both at the origin, with a segment hanging from y 0 to
// -2. Gravity and angular drag are off and the inertia is fixed at 1, so the angle depends on the
// joint's own settings and not on the segment's weight.
HingeRig MakeHinge(PhysicsTest& t) {
    HingeRig r;
    r.base = GameObject::Create("Base");
    r.base->transform()->setPosition({0, 0, 0});
    Rigidbody* baseBody = r.base->AddComponent<Rigidbody>();
    baseBody->isKinematic = true;
    r.arm = GameObject::Create("Arm");
    r.arm->transform()->SetParent(r.base->transform(), false);
    GameObject* seg = t.Box("Segment", {0, -1}, {0.2f, 2});
    seg->transform()->SetParent(r.arm->transform(), true);
    r.armBody = r.arm->AddComponent<Rigidbody>();
    r.armBody->gravityScale = 0;
    r.armBody->automaticCenterOfMass = false;
    r.armBody->automaticInertia = false;
    r.armBody->inertia = 1;
    r.armBody->angularDrag = 0;
    r.joint = r.arm->AddComponent<HingeJoint>();
    r.joint->connectedBody = baseBody;
    r.joint->useSpring = true;
    // Spring 100, damper 20, target 0. For an inertia of 1 about the hinge, 20 is the critical
    // damping, 2 * sqrt(100 * 1), which suits tests that wait for the arm to settle.
    r.joint->spring = {100, 20, 0};
    return r;
}

TEST_F(PhysicsTest, HingeSpringDrivesToTheTargetInTheAxisSense) {
    // Angle() is measured in the sense of the axis, so it reads 30 both times while the world
    // rotation is 30 for the first axis and -30 for the second.
    for (float axisZ : {1.0f, -1.0f}) {
        HingeRig r = MakeHinge(*this);
        r.joint->axis = {0, 0, axisZ};
        r.joint->spring.targetPosition = 30;
        Seconds(1.5f);
        EXPECT_NEAR(r.joint->Angle(), 30.0f, 0.6f) << axisZ;
        // Counter-clockwise in the world for the normal axis, clockwise for the mirrored one.
        EXPECT_NEAR(r.arm->transform()->rotation(), 30.0f * axisZ, 0.6f) << axisZ;
        Object::Destroy(r.base);
        // A frame passes so that the first rig is gone before the next one is made in the same
        // place.
        h.Step();
    }
}

TEST_F(PhysicsTest, HingeLimitsAreOrderedAndAxisZeroHoldsUntilSetAgain) {
    HingeRig r = MakeHinge(*this);
    r.joint->useLimits = true;
    // The joint has to take these as -20 to 30. Targets of 60 and -60 lie outside on either side,
    // so the arm stops at each limit in turn.
    r.joint->limits = {30, -20};  // reversed on purpose: Box2D would assert
    r.joint->spring.targetPosition = 60;
    Seconds(1.5f);
    EXPECT_NEAR(r.joint->Angle(), 30.0f, 0.6f);
    r.joint->spring.targetPosition = -60;
    Seconds(1.5f);
    EXPECT_NEAR(r.joint->Angle(), -20.0f, 0.6f);
    // Axis zero: the arm holds where it is, even when pushed by its spring.
    r.joint->axis = {0, 0, 0};
    // 25 lies within the limits, so only the hold of axis zero can keep the arm at -20.
    r.joint->spring.targetPosition = 25;
    Seconds(1.0f);
    EXPECT_NEAR(r.joint->Angle(), -20.0f, 0.6f);
    // Axis back: the limits return and the spring moves it again.
    r.joint->axis = {0, 0, 1};
    Seconds(1.5f);
    EXPECT_NEAR(r.joint->Angle(), 25.0f, 0.6f);
    // Beyond the upper limit again: stopping at 30 shows that the limits are back and not just the
    // spring.
    r.joint->spring.targetPosition = 90;
    Seconds(1.5f);
    EXPECT_NEAR(r.joint->Angle(), 30.0f, 0.6f);
}

TEST_F(PhysicsTest, SpringDoesNotWakeASleepingBodyButANewTargetDoes) {
    HingeRig r = MakeHinge(*this);
    // The arm starts at its target, so nothing moves it and it can fall asleep within the two
    // seconds.
    r.joint->spring.targetPosition = 0;
    Seconds(2);
    ASSERT_TRUE(r.armBody->IsSleeping());
    float before = r.joint->Angle();
    Seconds(1);
    EXPECT_TRUE(r.armBody->IsSleeping());
    // The angle must not drift at all during sleep, hence no tolerance beyond float rounding.
    EXPECT_FLOAT_EQ(r.joint->Angle(), before);
    r.joint->spring.targetPosition = 20;
    // Two frames carry at least one step, in which the changed target is noticed.
    h.Step(2);
    EXPECT_FALSE(r.armBody->IsSleeping());
    Seconds(1.5f);
    EXPECT_NEAR(r.joint->Angle(), 20.0f, 0.6f);
}

TEST_F(PhysicsTest, AJointWhoseConnectedBodyIsGoneLetsGo) {
    GameObject* anchor = Box("Anchor", {0, 2}, {0.5f, 0.5f});
    Rigidbody* anchorBody = Body(anchor, true);
    GameObject* bob = Box("Bob", {1, 2}, {0.5f, 0.5f});
    Body(bob);
    auto* joint = bob->AddComponent<HingeJoint>();
    joint->connectedBody = anchorBody;
    // The anchor is one unit to the left of the bob, which puts the hinge at the other body's
    // centre, (0, 2). The bob then swings at a steady distance of 1.
    joint->anchor = {-1, 0, 0};
    Seconds(1);
    EXPECT_NEAR(Vector3::Distance(bob->transform()->position(), anchor->transform()->position()), 1.0f,
                0.02f);
    Object::Destroy(anchor);
    Seconds(1);
    // Hinged to a fixed point at (0, 2) the bob could never get below y 1, so -1 proves that it
    // was released.
    EXPECT_LT(bob->transform()->position().y, -1.0f);  // falls free, not pinned to the world
}

TEST_F(PhysicsTest, RaycastIsAPointQueryWithADeterministicPick) {
    // All three boxes cover x 0.2. Near and Twin share z 0 and Far lies at z 1, so the order is
    // Near, Twin, Far: depth decides first, then age.
    GameObject* far = Box("Far", {0, 0}, {2, 2}, 3);
    far->transform()->setPosition({0, 0, 1});
    GameObject* near = Box("Near", {0.5f, 0}, {2, 2}, 4);
    near->GetComponent<BoxCollider>()->isTrigger = true;  // sensors count
    GameObject* twin = Box("Twin", {0.5f, 0}, {2, 2}, 4);
    (void)twin;
    RaycastHit hit;
    // Made this frame and not yet stepped: found all the same.
    ASSERT_TRUE(Physics::Raycast({0.2f, 0, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Near");  // nearest the camera, then the earliest
    ASSERT_TRUE(Physics::Raycast({0.2f, 0, -10}, {0, 0, 1}, hit, 100, 1 << 3));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Far");
    EXPECT_FALSE(Physics::Raycast({0.2f, 0, -10}, {0, 0, 1}, hit, 100, 1 << 5));
    EXPECT_FALSE(Physics::Raycast({4, 4, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(Physics::RaycastAll({0.2f, 0, -10}, {0, 0, 1}, 100).size(), 3u);
    // A child box of a body is hit as itself; the hit's transform is the body's.
    GameObject* root = GameObject::Create("Root");
    root->transform()->setPosition({10, 0, 0});
    Body(root, true);
    GameObject* seg = Box("Seg", {11, 0}, {1, 1});
    seg->transform()->SetParent(root->transform(), true);
    // The point lies in Seg, which spans x 10.5 to 11.5; the collider of the hit is Seg's own
    // although its body belongs to Root.
    ASSERT_TRUE(Physics::Raycast({11, 0, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(hit.collider->gameObject(), seg);
    EXPECT_EQ(hit.transform, root->transform());
}

TEST_F(PhysicsTest, ChildBodyFollowsItsMovedKinematicParentAndWritesBackUnderIt) {
    GameObject* crane = Box("Crane", {0, 5}, {1, 1});
    Body(crane, true);
    // There is a gap of 0.5 between arm and crane, so they do not push each other once both are
    // dynamic.
    GameObject* arm = Box("Arm", {1.5f, 5}, {1, 1});
    arm->transform()->SetParent(crane->transform(), true);
    Body(arm, true);
    h.Step(2);
    crane->transform()->setPosition({0, 2, 0});  // placed by the game
    // Only the crane is moved. The arm has a body of its own, which must follow because a
    // transform above it has changed.
    h.Step(2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1.5f, 2, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject(), arm);
    // Dynamic now, both fall together; the child's world pose stays right.
    crane->GetComponent<Rigidbody>()->isKinematic = false;
    arm->GetComponent<Rigidbody>()->isKinematic = false;
    Seconds(0.5f);
    EXPECT_LT(crane->transform()->position().y, 1.0f);
    // The crane's transform carries the arm's along, so the arm has to be written back as a world
    // pose after its parent; otherwise the crane's fall would be added to the arm's own.
    EXPECT_NEAR(arm->transform()->position().y, crane->transform()->position().y, 1e-3f);
    EXPECT_NEAR(arm->transform()->position().x - crane->transform()->position().x, 1.5f, 1e-3f);
}

TEST_F(PhysicsTest, AReloadedScenePlaysOutExactlyTheSameWay) {
    // A pile of boxes tumbling onto a slope: sensitive to the order in which Box2D finds pairs.
    h.WriteAsset("scenes/Pile.json", R"({"objects": [
      {"name": "Slope", "rotation": 12, "components": [{"type": "Engine.BoxCollider", "fields": {"size": [12, 1, 1]}}]},
      {"name": "A", "position": [-1, 3, 0], "rotation": 20, "components": [{"type": "Engine.Rigidbody"}, {"type": "Engine.BoxCollider"}]},
      {"name": "B", "position": [-0.6, 4.2, 0], "rotation": 45, "components": [{"type": "Engine.Rigidbody"}, {"type": "Engine.BoxCollider"}]},
      {"name": "C", "position": [-0.2, 5.4, 0], "components": [{"type": "Engine.Rigidbody"}, {"type": "Engine.CircleCollider"}]},
      {"name": "D", "position": [0.4, 6.6, 0], "rotation": 70, "components": [{"type": "Engine.Rigidbody"}, {"type": "Engine.BoxCollider", "fields": {"size": [2, 0.5, 1]}}]}]})");
    auto run = [&] {
        SceneManager::LoadScene("Pile");
        h.Step(1);
        // 150 frames are 25 whole cycles of six frames and hold 125 steps wherever in the cycle
        // they begin.
        h.Step(150);
        std::vector<float> out;
        for (const char* n : {"A", "B", "C", "D"}) {
            Transform* t = GameObject::Find(n)->transform();
            out.push_back(t->position().x);
            out.push_back(t->position().y);
            out.push_back(t->rotation());
        }
        return out;
    };
    const std::vector<float> first = run();
    h.Step(7);  // another frame/step phase is fine: the loads land on whole frames of 1/60 s
    // Compared without any tolerance: the smallest difference in the order of contacts would grow
    // visible in such a pile. This relies on an emptied world being built anew, as RecycleIfEmpty
    // does.
    EXPECT_EQ(run(), first);
}

TEST_F(PhysicsTest, TemplateFieldsRoundTripThroughAScene) {
    h.WriteAsset("scenes/Rig.json", R"({"objects": [
      {"name": "Body", "layer": 7, "components": [
        {"type": "Engine.Rigidbody", "fields": {"isKinematic": true, "mass": 3, "constraints": 5}},
        {"type": "Engine.CircleCollider", "fields": {"radius": 0.25, "isTrigger": true}},
        {"type": "Engine.HingeJoint", "fields": {"axis": [0, 0, -1], "useSpring": true,
          "spring": {"spring": 40, "damper": 4, "targetPosition": 12}, "useLimits": true, "limits": {"min": -5, "max": 9}}}]}]})");
    h.WriteAsset("build.json", R"({"scenes": ["Rig"]})");
    // SetUp has already booted the Empty scene, so the runtime is initialized again after the new
    // build.json is written and before Rig is booted.
    Runtime::Initialize(RuntimeConfig{h.AssetsRoot()});
    ASSERT_TRUE(h.Boot("Rig"));
    GameObject* go = GameObject::Find("Body");
    ASSERT_NE(go, nullptr);
    auto* rb = go->GetComponent<Rigidbody>();
    auto* hj = go->GetComponent<HingeJoint>();
    auto* cc = go->GetComponent<CircleCollider>();
    ASSERT_TRUE(rb && hj && cc);
    EXPECT_TRUE(rb->isKinematic);
    // The 5 in the scene is the sum of these two flags.
    EXPECT_EQ(rb->constraints, Rigidbody::FreezePositionX | Rigidbody::FreezeRotation);
    EXPECT_FLOAT_EQ(rb->mass, 3);
    EXPECT_FLOAT_EQ(cc->radius, 0.25f);
    EXPECT_TRUE(cc->isTrigger);
    EXPECT_EQ(hj->axis, Vector3(0, 0, -1));
    EXPECT_FLOAT_EQ(hj->spring.spring, 40);
    EXPECT_FLOAT_EQ(hj->spring.targetPosition, 12);
    EXPECT_FLOAT_EQ(hj->limits.max, 9);
    h.Step(3);
    RaycastHit hit;
    // x 0.1 is inside the radius of 0.25, and the mask holds layer 7 alone, so a hit shows that
    // the layer, the radius and the trigger shape all came through the scene.
    EXPECT_TRUE(Physics::Raycast({0.1f, 0, 0}, {0, 0, 1}, hit, 100, 1 << 7));
}

}  // namespace

ENGINE_REGISTER_TYPE(TriggerProbe)

TEST_F(PhysicsTest, TriggerCallbackThatThrowsIsLoggedAndTheOthersStillRun) {
    std::vector<std::string> errors;
    // The listener writes into a local vector, so it must be removed before the test returns.
    const int listener = Log::AddListener([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    GameObject* zone = Box("Zone", {0, 0}, {2, 2});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    // Added ahead of the other probe on the same object, to show that the throw does not cost the
    // second one its callback.
    auto* thrower = zone->AddComponent<ThrowingProbe>();
    auto* probe = zone->AddComponent<TriggerProbe>();
    // The ball touches the zone's top at y 1 after falling 1.75, in about 0.6 s, well within the
    // second that follows.
    GameObject* ball = Box("Ball", {0, 3}, {0.5f, 0.5f});
    Body(ball);
    Seconds(1.0f);
    Log::RemoveListener(listener);
    EXPECT_EQ(thrower->entries, 1);
    EXPECT_EQ(probe->entered, std::vector<std::string>{"Ball"});
    // The whole list is compared, so a second error line would fail the test as well as a missing
    // one.
    EXPECT_EQ(errors, std::vector<std::string>{"trigger callback of Test.ThrowingProbe on 'Zone' threw"});
}
