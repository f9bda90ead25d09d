// The world: made and reset, components added and removed, the step, queries and layers. Bodies,
// joints and contacts have files of their own over the same state (PhysicsState.h).
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsState.h"

namespace Engine {
namespace PhysicsDetail {

namespace {

// A new Box2D world with the engine's filter and listeners, gravity as set, and the ground body
// that world-pinned joints hang from.
void BuildWorld() {
    // The filter and listeners are handed to Box2D as plain pointers; they live in State, so each
    // world built here can share them.
    State& s = S();
    s.world = std::make_unique<b2World>(b2Vec2(s.gravity.x, s.gravity.y));
    s.world->SetContactFilter(&s.filter);
    s.world->SetContactListener(&s.listener);
    s.world->SetDestructionListener(&s.goodbye);
    b2BodyDef gd;
    s.ground = s.world->CreateBody(&gd);
}

void ResetWorld() {
    State& s = S();
    // The lists of plain pointers are cleared before the records they point to, and the records
    // before the world that holds their Box2D side.
    s.pairs.clear();
    s.events.clear();
    s.pendingFixtures.clear();
    s.sensors.clear();
    s.joints.clear();
    s.fixtures.clear();
    s.moving.clear();
    s.bodies.clear();
    s.world.reset();
    s.gravity = {0, -9.81f, 0};
    BuildWorld();
    for (auto& m : s.layerMasks) m = ~0u;
    s.steps = 0;
    // A reset can run more than once; if the earlier hooks stayed, every fixed step would run Step
    // once more for each reset.
    if (s.stepHook) Runtime::RemoveFrameHook(s.stepHook);
    if (s.eventHook) Runtime::RemoveFrameHook(s.eventHook);
    s.stepHook =
        Runtime::AddFrameHook(FramePhase::FixedStep, [] { PhysicsWorld::Step(Time::fixedDeltaTime()); });
    s.eventHook = Runtime::AddFrameHook(FramePhase::AfterFixed, [] { PhysicsWorld::DeliverEvents(); });
}

const bool registered = [] {
    Runtime::RegisterResetter(ResetWorld);
    return true;
}();

void SyncAll(bool full) {
    State& s = S();
    W();
    PlacePending();
    // At step count 19 the phase is 3, and the loop over static bodies visits 3, 11, 19 and so on;
    // eight steps in a row cover every index.
    const unsigned phase = static_cast<unsigned>(s.steps % EditCheckPeriod);
    for (size_t i = 0; i < s.moving.size(); ++i) SyncBody(s.moving[i], static_cast<unsigned>(i), phase, full);
    // Static bodies: a part of them at each step (see EditCheckPeriod).
    for (size_t i = full ? 0 : phase; i < s.bodies.size(); i += full ? 1 : EditCheckPeriod) {
        BodyRecord* r = s.bodies[i].get();
        // Bodies of Rigidbodies are in this list too but were synced through s.moving above. In a
        // partial pass i divided by EditCheckPeriod leaves phase as remainder, so phase can stand
        // in for the index.
        if (!r->rb) SyncBody(r, full ? static_cast<unsigned>(i) : phase, phase, full);
    }
    for (auto& j : s.joints) SyncJoint(j.get());
    // Refilter flags existing contacts for another check and touches the proxies so that new pairs
    // can form, which serves layers that stop colliding as well as layers that start again. The
    // flag gathers many matrix changes into one pass.
    if (s.refilter) {
        s.refilter = false;
        for (b2Body* b = s.world->GetBodyList(); b; b = b->GetNext())
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
    }
    SortBodies();
}

struct Candidate {
    FixtureRecord* f;
    float z;
};

// Finds the shapes that cover the point's x and y; origin.z plays no part. The full sync comes
// first so that objects made or moved since the last step are found where their transforms are
// now.
std::vector<Candidate> PointQuery(Vector3 origin, int layerMask) {
    PhysicsWorld::Sync();
    b2Vec2 p(origin.x, origin.y);
    struct Query : b2QueryCallback {
        b2Vec2 p;
        int mask;
        std::vector<Candidate> out;
        bool ReportFixture(b2Fixture* f) override {
            FixtureRecord* r = Rec(f);
            if (!r || !((mask >> (LayerOf(r) & 31)) & 1)) return true;
            // The tree reports by enlarged bounding boxes, so a reported shape need not cover p;
            // TestPoint decides on the exact shape.
            if (f->TestPoint(p)) out.push_back({r, r->collider->transform()->position().z});
            return true;
        }
    } q;
    q.p = p;
    q.mask = layerMask;
    b2AABB box;
    box.lowerBound = p - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = p + b2Vec2(1e-4f, 1e-4f);
    W().QueryAABB(&q, box);
    // Nearest the camera first (it looks along +z), then the earliest made: the same answer
    // whatever order the tree reports them in.
    std::sort(q.out.begin(), q.out.end(), [](const Candidate& a, const Candidate& b) {
        return a.z != b.z ? a.z < b.z : a.f->id < b.f->id;
    });
    // q.out is a member, which a plain return would copy.
    return std::move(q.out);
}

RaycastHit MakeHit(const Candidate& c, Vector3 origin) {
    RaycastHit h;
    h.collider = c.f->collider;
    h.point = {origin.x, origin.y, c.z};
    Rigidbody* rb = c.f->collider->AttachedRigidbody();
    h.transform = rb ? rb->transform() : c.f->collider->transform();
    return h;
}

bool LayerInRange(int layer) {
    return layer >= 0 && layer <= 31;
}

}  // namespace

b2World& W() {
    State& s = S();
    // ResetWorld and BuildWorld reach the state through S() and not through W(), which would
    // recurse while there is no world.
    if (!s.world) ResetWorld();
    return *s.world;
}

// A world left empty (a scene reload) starts afresh: Box2D's tree and pools keep the history of
// earlier bodies, and with it the order in which new pairs are found. A fresh one makes every
// attempt of a stage play out the same way.
void RecycleIfEmpty() {
    State& s = S();
    // Replacing the world frees everything Box2D made in it, so no body record, pair or live joint
    // may still refer to the old one.
    if (!s.world || !s.bodies.empty() || !s.pairs.empty()) return;
    for (auto& j : s.joints)
        if (j->j) return;
    if (s.steps == s.recycledAt) return;  // not stepped since it was made
    BuildWorld();
    // Gravity is carried over by BuildWorld and the layer masks stay, unlike in ResetWorld. With
    // steps at 150 further calls do nothing until a step makes it 151.
    s.recycledAt = s.steps;
}

}  // namespace PhysicsDetail

using namespace PhysicsDetail;

// ---- PhysicsWorld -----------------------------------------------------------------------------

void PhysicsWorld::AddRigidbody(Rigidbody* rb) {
    BodyRecord*& record = Access::Record(rb);
    if (record) return;
    W();
    record = NewBody(rb, rb->transform());
    ApplySettings(record);
    // Colliders below that belonged to a body further up (or were static) join this one.
    for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>()) {
        FixtureRecord* f = Access::Record(c);
        if (!f || f->pending) continue;
        if (f->body == record) continue;
        if (OwnerFor(c) != record) continue;
        BodyRecord* old = f->body;
        // The collider keeps its record and id and loses just the fixture; the next sync places it
        // again under its new owner. A static body left without fixtures is destroyed, while a
        // Rigidbody's body stays.
        DestroyFixture(f);
        std::erase(old->fixtures, f);
        f->body = nullptr;
        f->pending = true;
        S().pendingFixtures.push_back(f);
        if (!old->rb && old->fixtures.empty()) DestroyBodyRecord(old);
    }
}

void PhysicsWorld::RemoveRigidbody(Rigidbody* rb) {
    BodyRecord* r = Access::Record(rb);
    if (!r) return;
    Access::Record(rb) = nullptr;
    DestroyBodyRecord(r);
}

void PhysicsWorld::AddCollider(Collider* c) {
    if (Access::Record(c)) return;
    W();
    State& s = S();
    auto f = std::make_unique<FixtureRecord>();
    f->collider = c;
    f->xform = c->transform();
    f->kind = dynamic_cast<BoxCollider*>(c)      ? FixtureRecord::Kind::Box
              : dynamic_cast<CircleCollider*>(c) ? FixtureRecord::Kind::Circle
                                                 : FixtureRecord::Kind::Other;
    f->id = s.nextId++;
    f->pending = true;
    Access::Record(c) = f.get();
    // No fixture is made here: the next step or query does it in its sync, by which time fields
    // set right after AddComponent, such as size, have their values.
    s.pendingFixtures.push_back(f.get());
    s.fixtures.push_back(std::move(f));
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    FixtureRecord* f = Access::Record(c);
    if (!f) return;
    State& s = S();
    Access::Record(c) = nullptr;
    BodyRecord* owner = f->body;
    ENGINE_ASSERT(
        (!owner || std::find(owner->fixtures.begin(), owner->fixtures.end(), f) != owner->fixtures.end()) &&
        "a placed fixture is in its body's list");
    // The record is taken out of the pairs, the queue, the sensors and its body before the last
    // line erases the owning pointer and frees it.
    DestroyFixture(f);
    DropPairsOf(f);
    std::erase(s.pendingFixtures, f);
    std::erase(s.sensors, f);
    if (owner) {
        std::erase(owner->fixtures, f);
        if (!owner->rb && owner->fixtures.empty()) DestroyBodyRecord(owner);
    }
    std::erase_if(s.fixtures, [&](auto& p) { return p.get() == f; });
}

void PhysicsWorld::AddJoint(HingeJoint* j) {
    if (Access::Record(j)) return;
    W();
    auto r = std::make_unique<JointRecord>();
    r->joint = j;
    Access::Record(j) = r.get();
    S().joints.push_back(std::move(r));
}

void PhysicsWorld::RemoveJoint(HingeJoint* j) {
    JointRecord* r = Access::Record(j);
    if (!r) return;
    Access::Record(j) = nullptr;
    State& s = S();
    if (r->j) s.world->DestroyJoint(r->j);
    std::erase_if(s.joints, [&](auto& p) { return p.get() == r; });
}

void PhysicsWorld::Sync() {
    SyncAll(true);
}

void PhysicsWorld::Step(float dt) {
    State& s = S();
    SyncAll(false);
    for (auto& j : s.joints) ApplySpring(j.get());
    for (BodyRecord* r : s.moving)
        if (r->hasMoveTarget) {
            // This velocity covers the distance in one step: from x 0 to 1 with dt 0.02 it is 50
            // units a second. dt must not be zero.
            b2Vec2 p = r->body->GetPosition();
            r->body->SetLinearVelocity(b2Vec2((r->moveTarget.x - p.x) / dt, (r->moveTarget.y - p.y) / dt));
        }
    s.world->Step(dt, 8, 3);
    ++s.steps;
    for (BodyRecord* r : s.moving)
        if (r->hasMoveTarget) {
            // A target lasts for one step; without clearing the velocity the body would run on
            // past it in the next.
            r->hasMoveTarget = false;
            r->body->SetLinearVelocity(b2Vec2_zero);
        }
    WriteBack();
    OwnSensorPass();
}

b2World* PhysicsWorld::Box2DWorld() {
    return &W();
}

// ---- Physics ----------------------------------------------------------------------------------

bool Physics::Raycast(Vector3 origin, Vector3, RaycastHit& hit, float maxDistance, int layerMask) {
    // The direction is not used, and maxDistance matters only by being above zero. When the result
    // is false, hit is left as it was.
    if (maxDistance <= 0) return false;
    auto found = PointQuery(origin, layerMask);
    if (found.empty()) return false;
    hit = MakeHit(found.front(), origin);
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3, float maxDistance, int layerMask) {
    std::vector<RaycastHit> out;
    if (maxDistance <= 0) return out;
    for (auto& c : PointQuery(origin, layerMask)) out.push_back(MakeHit(c, origin));
    return out;
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!LayerInRange(a) || !LayerInRange(b)) {
        Log::Errorf("IgnoreLayerCollision: layers {} and {} must be 0 to 31", a, b);
        return;
    }
    State& s = S();
    // W() has to come before the masks are written: making the first world sets all of them to
    // colliding and would wipe out the change.
    W();
    if (ignore) {
        // Both rows are written because LayersCollide(a, b) reads row a alone: for 20 and 25 these
        // are bit 25 of row 20 and bit 20 of row 25.
        s.layerMasks[a] &= ~(1u << b);
        s.layerMasks[b] &= ~(1u << a);
    } else {
        s.layerMasks[a] |= 1u << b;
        s.layerMasks[b] |= 1u << a;
    }
    s.refilter = true;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (!LayerInRange(a) || !LayerInRange(b)) return false;
    W();
    return !LayersCollide(a, b);
}

void Physics::SetGravity(Vector3 g) {
    S().gravity = g;
    W().SetGravity(b2Vec2(g.x, g.y));
}

Vector3 Physics::Gravity() {
    return S().gravity;
}
long long Physics::StepCount() {
    return S().steps;
}
void Physics::SyncTransforms() {
    PhysicsWorld::Sync();
}

}  // namespace Engine
