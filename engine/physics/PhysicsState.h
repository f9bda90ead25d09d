#pragma once
// Internal to engine/physics: the one mutable state behind the physics world, and the records that
// tie each component to its Box2D side. PhysicsBodies.cpp, PhysicsJoints.cpp, PhysicsContacts.cpp
// and PhysicsWorld.cpp work on it; nothing outside this folder includes it. Main thread only.
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Assert.h"
#include "engine/base/Math.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"

namespace Engine::PhysicsDetail {

struct BodyRecord;

// Local values of one transform on the path from a body's transform to the root: when any of them
// changes (or the path does), the game has moved the body and it is teleported.
struct Snap {
    Transform* t;
    Vector3 p;
    float r;
    Vector3 s;
};

struct FixtureRecord {
    enum class Kind { Box, Circle, Other };
    Collider* collider = nullptr;
    Transform* xform = nullptr;  // the collider's, fixed for its life
    Kind kind = Kind::Other;
    BodyRecord* body = nullptr;
    b2Fixture* fixture = nullptr;
    uint64_t id = 0;  // creation order: ties in queries go to the earliest
    bool pending = true;
    // What the fixture was built from, to rebuild it when the collider is edited.
    Vector3 lp, ls, size, center;
    float lr = 0, radius = 0, friction = 0, bounce = 0;
    bool trigger = false;
    bool onBody = false;  // on the body's own transform: its pose is the body's, not an edit
    int layer = 0;        // as the contact filter last saw it
};

struct BodyRecord {
    Rigidbody* rb = nullptr;  // null: the static body of one collider without a Rigidbody
    Transform* xform = nullptr;
    b2Body* body = nullptr;
    std::vector<FixtureRecord*> fixtures;
    std::vector<Snap> chain;
    int depth = 0;
    bool massDirty = true;
    b2Vec2 lastPos{0, 0};
    float lastAngle = 0;
    Vector3 lastScale{1, 1, 1};
    // Settings as last applied, to notice edits of the public fields.
    bool kinematic = false;
    float mass = -1, gravity = -99, drag = -1, angularDrag = -1, inertia = -1;
    int constraints = -1;
    bool autoCom = true, autoInertia = true;
    Vector3 com;
    b2Joint* constraintJoint = nullptr;
    bool hasMoveTarget = false;
    Vector3 moveTarget;
};

struct JointRecord {
    HingeJoint* joint = nullptr;
    b2RevoluteJoint* j = nullptr;
    BodyRecord* a = nullptr;  // connected body, null: the world
    BodyRecord* b = nullptr;
    bool holding = false;  // axis zero: limits pinned to the angle at that moment
    float heldAngle = 0;   // radians, Box2D sense
    // Applied settings.
    Vector3 axis{0, 0, 1};
    bool useSpring = false, useLimits = false;
    float target = 0, lmin = 0, lmax = 0;
};

// The components' private side (their records and what waits for a body), for this folder only.
struct Access {
    static BodyRecord*& Record(Rigidbody* rb) { return rb->record; }
    static BodyRecord* Record(const Rigidbody* rb) { return rb->record; }
    static FixtureRecord*& Record(Collider* c) { return c->record; }
    static JointRecord*& Record(HingeJoint* j) { return j->record; }
    static JointRecord* Record(const HingeJoint* j) { return j->record; }
    static Vector3& PendingVelocity(Rigidbody* rb) { return rb->pendingVelocity; }
    static Vector3 PendingVelocity(const Rigidbody* rb) { return rb->pendingVelocity; }
    static float& PendingAngularVelocity(Rigidbody* rb) { return rb->pendingAngularVelocity; }
    static float PendingAngularVelocity(const Rigidbody* rb) { return rb->pendingAngularVelocity; }
    static std::optional<Rx::Subject<Collider*>>& TriggerEntered(Collider* c) { return c->triggerEntered; }
};

enum class PairSource { Box2D, Own };
struct Pair {
    FixtureRecord* a;
    FixtureRecord* b;
    Ref<Collider> ca, cb;
    PairSource source;
    bool seen;  // found by this step's own pass
};
struct ContactEvent {
    enum Kind { TriggerEnter, TriggerExit, CollisionEnter } kind;
    Ref<Collider> a, b;
};

class Filter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override;
};
class Listener : public b2ContactListener {
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
};
class Goodbye : public b2DestructionListener {
public:
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;
};

struct State {
    std::unique_ptr<b2World> world;
    b2Body* ground = nullptr;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::unique_ptr<FixtureRecord>> fixtures;
    std::vector<std::unique_ptr<JointRecord>> joints;
    std::vector<FixtureRecord*> pendingFixtures;
    std::vector<FixtureRecord*> sensors;  // trigger shapes, for the own sensor pass
    std::vector<BodyRecord*> moving;      // bodies of Rigidbodies, parents before children
    bool bodiesSorted = true;
    uint32_t layerMasks[32];
    bool refilter = false;
    long long steps = 0;
    long long recycledAt = -1;
    uint64_t nextId = 1;
    std::unordered_map<uint64_t, Pair> pairs;
    std::vector<ContactEvent> events;
    // While the engine changes shapes or types itself, Box2D's contact ends are not exits: the
    // own pass decides at the end of the step whether the pair still overlaps. Set by QuietScope.
    bool quiet = false;
    Filter filter;
    Listener listener;
    Goodbye goodbye;
    Vector3 gravity{0, -9.81f, 0};
    Runtime::HookId stepHook = 0, eventHook = 0;
};

// Never destroyed: component destructors may run during static destruction.
inline State& S() {
    static State* s = new State;
    return *s;
}

// The Box2D world, made at first use.
b2World& W();

// Marks the engine's own shape and type changes for the contact listener, for as long as it lives.
class QuietScope {
public:
    QuietScope() : was(S().quiet) { S().quiet = true; }
    ~QuietScope() { S().quiet = was; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    bool was;
};

inline FixtureRecord* Rec(b2Fixture* f) {
    return reinterpret_cast<FixtureRecord*>(f->GetUserData().pointer);
}
inline int LayerOf(const FixtureRecord* r) {
    return r->collider->gameObject() ? r->collider->gameObject()->layer() : 0;
}
inline bool LayersCollide(int a, int b) {
    ENGINE_ASSERT(a >= 0 && a <= 31 && b >= 0 && b <= 31 &&
                  "layers are 0 to 31 (GameObject::setLayer clamps)");
    return (S().layerMasks[a & 31] >> (b & 31)) & 1u;
}
inline uint64_t PairKey(const FixtureRecord* a, const FixtureRecord* b) {
    uint64_t x = a->id, y = b->id;
    if (x > y) std::swap(x, y);
    return (x << 32) | (y & 0xFFFFFFFFu);
}

// Edits of collider shapes and moves of static colliders are rare, and looking for them touches
// every shape's transform: a step looks at one part in EditCheckPeriod of them, in turn. Moving
// bodies are looked at every step; an explicit sync (queries, SyncTransforms) looks at everything.
constexpr unsigned EditCheckPeriod = 8;

// The world (PhysicsWorld.cpp).
void RecycleIfEmpty();

// Bodies and shapes (PhysicsBodies.cpp).
BodyRecord* RecordOf(Rigidbody* rb);
BodyRecord* NewBody(Rigidbody* rb, Transform* xform);
void DestroyBodyRecord(BodyRecord* r);
void ApplySettings(BodyRecord* r);
void DestroyFixture(FixtureRecord* f);
BodyRecord* OwnerFor(Collider* c);
void PlacePending();
void SyncBody(BodyRecord* r, unsigned index, unsigned phase, bool full);
void SortBodies();
void WriteBack();

// Joints (PhysicsJoints.cpp).
void SyncJoint(JointRecord* jr);
void ApplySpring(JointRecord* jr);

// Contacts and triggers (PhysicsContacts.cpp).
void DropPairsOf(const FixtureRecord* f);
void OwnSensorPass();

}  // namespace Engine::PhysicsDetail
