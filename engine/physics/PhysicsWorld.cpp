#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {
namespace PhysicsDetail {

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
    bool holding = false;     // axis zero: limits pinned to the angle at that moment
    float heldAngle = 0;      // radians, Box2D sense
    // Applied settings.
    Vector3 axis{0, 0, 1};
    bool useSpring = false, useLimits = false;
    float target = 0, lmin = 0, lmax = 0;
};

}  // namespace PhysicsDetail

using namespace PhysicsDetail;

namespace {

constexpr float MinHalfExtent = 0.005f;

enum class PairSource { Box2D, Own };
struct Pair {
    FixtureRecord* a;
    FixtureRecord* b;
    Ref<Collider> ca, cb;
    PairSource source;
    bool seen;  // found by this step's own pass
};
struct Event {
    enum Kind { TriggerEnter, TriggerExit, CollisionEnter } kind;
    Ref<Collider> a, b;
};

uint64_t PairKey(const FixtureRecord* a, const FixtureRecord* b) {
    uint64_t x = a->id, y = b->id;
    if (x > y) std::swap(x, y);
    return (x << 32) | (y & 0xFFFFFFFFu);
}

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
    std::vector<BodyRecord*> moving;  // bodies of Rigidbodies, parents before children
    bool bodiesSorted = true;
    uint32_t layerMasks[32];
    bool refilter = false;
    long long steps = 0;
    long long recycledAt = -1;
    uint64_t nextId = 1;
    std::unordered_map<uint64_t, Pair> pairs;
    std::vector<Event> events;
    // While the engine changes shapes or types itself, Box2D's contact ends are not exits: the
    // own pass decides at the end of the step whether the pair still overlaps.
    bool quiet = false;
    Filter filter;
    Listener listener;
    Goodbye goodbye;
    Vector3 gravity{0, -9.81f, 0};
    Runtime::HookId stepHook = 0, eventHook = 0;
};

// Never destroyed: component destructors may run during static destruction.
State& S() {
    static State* s = new State;
    return *s;
}

FixtureRecord* Rec(b2Fixture* f) { return reinterpret_cast<FixtureRecord*>(f->GetUserData().pointer); }

int LayerOf(const FixtureRecord* r) { return r->collider->gameObject() ? r->collider->gameObject()->layer() : 0; }

bool LayersCollide(int a, int b) { return (S().layerMasks[a & 31] >> (b & 31)) & 1u; }

bool Filter::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    FixtureRecord* a = Rec(fa);
    FixtureRecord* b = Rec(fb);
    if (!a || !b) return true;
    return LayersCollide(LayerOf(a), LayerOf(b));
}

void Listener::BeginContact(b2Contact* contact) {
    FixtureRecord* a = Rec(contact->GetFixtureA());
    FixtureRecord* b = Rec(contact->GetFixtureB());
    if (!a || !b) return;
    State& s = S();
    if (a->trigger || b->trigger) {
        uint64_t key = PairKey(a, b);
        auto it = s.pairs.find(key);
        if (it != s.pairs.end()) {
            it->second.source = PairSource::Box2D;
            return;
        }
        s.pairs.emplace(key, Pair{a, b, Ref<Collider>(a->collider), Ref<Collider>(b->collider), PairSource::Box2D, false});
        s.events.push_back({Event::TriggerEnter, Ref<Collider>(a->collider), Ref<Collider>(b->collider)});
    } else {
        s.events.push_back({Event::CollisionEnter, Ref<Collider>(a->collider), Ref<Collider>(b->collider)});
    }
}

void Listener::EndContact(b2Contact* contact) {
    FixtureRecord* a = Rec(contact->GetFixtureA());
    FixtureRecord* b = Rec(contact->GetFixtureB());
    if (!a || !b || !(a->trigger || b->trigger)) return;
    State& s = S();
    auto it = s.pairs.find(PairKey(a, b));
    if (it == s.pairs.end()) return;
    if (s.quiet) {
        it->second.source = PairSource::Own;
        return;
    }
    s.events.push_back({Event::TriggerExit, it->second.ca, it->second.cb});
    s.pairs.erase(it);
}

void Goodbye::SayGoodbye(b2Joint* joint) {
    for (auto& j : S().joints)
        if (j->j == joint) j->j = nullptr;
    for (auto& b : S().bodies)
        if (b->constraintJoint == joint) b->constraintJoint = nullptr;
}

void Goodbye::SayGoodbye(b2Fixture* fixture) {
    if (FixtureRecord* r = Rec(fixture)) r->fixture = nullptr;
}

void ResetWorld() {
    State& s = S();
    s.pairs.clear();
    s.events.clear();
    s.pendingFixtures.clear();
    s.sensors.clear();
    s.joints.clear();
    s.fixtures.clear();
    s.moving.clear();
    s.bodies.clear();
    s.world.reset();
    s.world = std::make_unique<b2World>(b2Vec2(s.gravity.x, s.gravity.y));
    s.world->SetContactFilter(&s.filter);
    s.world->SetContactListener(&s.listener);
    s.world->SetDestructionListener(&s.goodbye);
    b2BodyDef gd;
    s.ground = s.world->CreateBody(&gd);
    for (auto& m : s.layerMasks) m = ~0u;
    s.gravity = {0, -9.81f, 0};
    s.world->SetGravity(b2Vec2(s.gravity.x, s.gravity.y));
    s.steps = 0;
    if (s.stepHook) Runtime::RemoveFrameHook(s.stepHook);
    if (s.eventHook) Runtime::RemoveFrameHook(s.eventHook);
    s.stepHook = Runtime::AddFrameHook(FramePhase::FixedStep, [] { PhysicsWorld::Step(Time::fixedDeltaTime()); });
    s.eventHook = Runtime::AddFrameHook(FramePhase::AfterFixed, [] { PhysicsWorld::DeliverEvents(); });
}

const bool registered = [] {
    Runtime::RegisterResetter(ResetWorld);
    return true;
}();

b2World& W() {
    State& s = S();
    if (!s.world) ResetWorld();
    return *s.world;
}

// ---- poses ------------------------------------------------------------------------------------

void TakeChain(BodyRecord* r) {
    r->chain.clear();
    for (Transform* t = r->xform; t; t = t->parent())
        r->chain.push_back({t, t->localPosition(), t->localRotation(), t->localScale()});
    if (r->depth != static_cast<int>(r->chain.size())) S().bodiesSorted = false;
    r->depth = static_cast<int>(r->chain.size());
}

bool ChainChanged(const BodyRecord* r) {
    const Transform* t = r->xform;
    for (const Snap& sn : r->chain) {
        if (t != sn.t) return true;
        if (!(t->localPosition() == sn.p) || t->localRotation() != sn.r || !(t->localScale() == sn.s)) return true;
        t = t->parent();
    }
    return t != nullptr;
}

Vector3 AbsScale(Vector3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// The collider's shape in its body's frame.
void BuildFixture(FixtureRecord* f) {
    BodyRecord* br = f->body;
    Collider* c = f->collider;
    Transform* ct = f->xform;
    Transform* bt = br->xform;
    Vector3 bodyPos = bt->position();
    float bodyRot = bt->rotation() * Mathf::Deg2Rad;
    float cb = std::cos(-bodyRot), sb = std::sin(-bodyRot);
    auto toBody = [&](Vector3 world) {
        Vector3 d = world - bodyPos;
        return b2Vec2(cb * d.x - sb * d.y, sb * d.x + cb * d.y);
    };
    Vector3 scale = AbsScale(ct->lossyScale());
    b2FixtureDef def;
    b2PolygonShape box;
    b2CircleShape circle;
    f->onBody = ct == bt;
    f->layer = LayerOf(f);
    f->lp = ct->localPosition();
    f->lr = ct->localRotation();
    f->ls = ct->localScale();
    f->trigger = c->isTrigger;
    f->friction = c->friction;
    f->bounce = c->bounciness;
    if (f->kind == FixtureRecord::Kind::Box) {
        auto* bc = static_cast<BoxCollider*>(c);
        f->size = bc->size;
        f->center = bc->center;
        float hx = std::max(MinHalfExtent, std::fabs(bc->size.x) * scale.x / 2);
        float hy = std::max(MinHalfExtent, std::fabs(bc->size.y) * scale.y / 2);
        box.SetAsBox(hx, hy, toBody(ct->TransformPoint(bc->center)), (ct->rotation() - bt->rotation()) * Mathf::Deg2Rad);
        def.shape = &box;
    } else if (f->kind == FixtureRecord::Kind::Circle) {
        auto* cc = static_cast<CircleCollider*>(c);
        f->radius = cc->radius;
        f->center = cc->center;
        circle.m_p = toBody(ct->TransformPoint(cc->center));
        circle.m_radius = std::max(MinHalfExtent, std::fabs(cc->radius) * std::max(scale.x, scale.y));
        def.shape = &circle;
    } else {
        return;
    }
    def.isSensor = c->isTrigger;
    def.friction = c->friction;
    def.restitution = c->bounciness;
    def.density = 1.0f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(f);
    f->fixture = br->body->CreateFixture(&def);
    br->massDirty = true;
    auto& sensors = S().sensors;
    if (c->isTrigger && std::find(sensors.begin(), sensors.end(), f) == sensors.end()) sensors.push_back(f);
}

bool FixtureEdited(const FixtureRecord* f) {
    const Collider* c = f->collider;
    const Transform* t = f->xform;
    if (!(t->localScale() == f->ls)) return true;
    if (!f->onBody && (!(t->localPosition() == f->lp) || t->localRotation() != f->lr)) return true;
    if (c->isTrigger != f->trigger || c->friction != f->friction || c->bounciness != f->bounce) return true;
    switch (f->kind) {
        case FixtureRecord::Kind::Box: {
            auto* bc = static_cast<const BoxCollider*>(c);
            return !(bc->size == f->size) || !(bc->center == f->center);
        }
        case FixtureRecord::Kind::Circle: {
            auto* cc = static_cast<const CircleCollider*>(c);
            return cc->radius != f->radius || !(cc->center == f->center);
        }
        default: return false;
    }
}

// A layer changed after the shape was made: Box2D must filter its pairs again.
void RefilterIfLayerChanged(FixtureRecord* f) {
    int layer = LayerOf(f);
    if (layer == f->layer) return;
    f->layer = layer;
    if (f->fixture) f->fixture->Refilter();
}

void DestroyFixture(FixtureRecord* f) {
    if (f->fixture && f->body && f->body->body) {
        State& s = S();
        bool was = s.quiet;
        s.quiet = true;
        f->body->body->DestroyFixture(f->fixture);
        s.quiet = was;
        f->body->massDirty = true;
    }
    f->fixture = nullptr;
}

void DropPairsOf(const FixtureRecord* f) {
    std::erase_if(S().pairs, [&](auto& kv) { return kv.second.a == f || kv.second.b == f; });
}

void DestroyBodyRecord(BodyRecord* r) {
    State& s = S();
    for (FixtureRecord* f : r->fixtures) {
        f->fixture = nullptr;
        f->body = nullptr;
        if (!f->pending) {
            f->pending = true;
            s.pendingFixtures.push_back(f);
        }
    }
    r->fixtures.clear();
    for (auto& j : s.joints)
        if (j->a == r || j->b == r) {
            j->a = j->b = nullptr;  // Box2D destroys the joint with the body; rebuilt at the next sync
        }
    if (r->body) {
        bool was = s.quiet;
        s.quiet = true;
        s.world->DestroyBody(r->body);
        s.quiet = was;
    }
    r->body = nullptr;
    r->constraintJoint = nullptr;
    std::erase(s.moving, r);
    std::erase_if(s.bodies, [&](auto& p) { return p.get() == r; });
}

// A world left empty (a scene reload) starts afresh: Box2D's tree and pools keep the history of
// earlier bodies, and with it the order in which new pairs are found. A fresh one makes every
// attempt of a stage play out the same way.
void RecycleIfEmpty() {
    State& s = S();
    if (!s.world || !s.bodies.empty() || !s.pairs.empty()) return;
    for (auto& j : s.joints)
        if (j->j) return;
    if (s.steps == s.recycledAt) return;  // not stepped since it was made
    s.world = std::make_unique<b2World>(b2Vec2(s.gravity.x, s.gravity.y));
    s.world->SetContactFilter(&s.filter);
    s.world->SetContactListener(&s.listener);
    s.world->SetDestructionListener(&s.goodbye);
    b2BodyDef gd;
    s.ground = s.world->CreateBody(&gd);
    s.recycledAt = s.steps;
}

BodyRecord* NewBody(Rigidbody* rb, Transform* xform) {
    RecycleIfEmpty();
    State& s = S();
    auto rec = std::make_unique<BodyRecord>();
    rec->rb = rb;
    rec->xform = xform;
    b2BodyDef def;
    Vector3 p = xform->position();
    def.position.Set(p.x, p.y);
    def.angle = xform->rotation() * Mathf::Deg2Rad;
    def.type = rb ? (rb->isKinematic ? b2_kinematicBody : b2_dynamicBody) : b2_staticBody;
    rec->body = W().CreateBody(&def);
    rec->lastPos = def.position;
    rec->lastAngle = def.angle;
    rec->lastScale = xform->lossyScale();
    if (rb) {
        rec->kinematic = rb->isKinematic;
        if (!rb->isKinematic) {
            rec->body->SetLinearVelocity(b2Vec2(rb->pendingVelocity.x, rb->pendingVelocity.y));
            rec->body->SetAngularVelocity(rb->pendingAngularVelocity * Mathf::Deg2Rad);
        }
        rb->pendingVelocity = {};
        rb->pendingAngularVelocity = 0;
    }
    TakeChain(rec.get());
    BodyRecord* raw = rec.get();
    s.bodies.push_back(std::move(rec));
    if (rb) s.moving.push_back(raw);
    s.bodiesSorted = false;
    return raw;
}

// ---- settings of rigid bodies -----------------------------------------------------------------

void ApplyMass(BodyRecord* r) {
    r->massDirty = false;
    Rigidbody* rb = r->rb;
    b2Body* b = r->body;
    if (!rb || b->GetType() != b2_dynamicBody) return;
    b->ResetMassData();
    b2MassData auto_;
    b->GetMassData(&auto_);
    float m = rb->mass > 0 ? rb->mass : 1.0f;
    b2Vec2 c = auto_.center;
    float ic = auto_.I - auto_.mass * b2Dot(auto_.center, auto_.center);
    float inertia = auto_.mass > 0 && ic > 0 ? ic * (m / auto_.mass) : 0.5f * m;
    if (b->GetFixtureList() == nullptr) c.SetZero();
    if (!rb->automaticCenterOfMass) c.Set(rb->centerOfMass.x, rb->centerOfMass.y);
    if (!rb->automaticInertia) inertia = std::max(1e-6f, rb->inertia);
    b2MassData md;
    md.mass = m;
    md.center = c;
    md.I = inertia + m * b2Dot(c, c);
    b->SetMassData(&md);
}

void RebuildConstraint(BodyRecord* r) {
    State& s = S();
    if (r->constraintJoint) {
        s.world->DestroyJoint(r->constraintJoint);
        r->constraintJoint = nullptr;
    }
    Rigidbody* rb = r->rb;
    if (!rb || r->body->GetType() != b2_dynamicBody) return;
    bool fx = rb->constraints & Rigidbody::FreezePositionX;
    bool fy = rb->constraints & Rigidbody::FreezePositionY;
    bool fr = rb->constraints & Rigidbody::FreezeRotation;
    b2Vec2 at = r->body->GetWorldCenter();
    if (fx && fy) {
        b2RevoluteJointDef d;
        d.Initialize(s.ground, r->body, at);
        r->constraintJoint = s.world->CreateJoint(&d);
    } else if (fx || fy) {
        b2Vec2 axis = fx ? b2Vec2(0, 1) : b2Vec2(1, 0);
        if (fr) {
            b2PrismaticJointDef d;
            d.Initialize(s.ground, r->body, at, axis);
            r->constraintJoint = s.world->CreateJoint(&d);
        } else {
            // Free to turn while it slides: a wheel joint without its spring.
            b2WheelJointDef d;
            d.Initialize(s.ground, r->body, at, axis);
            d.stiffness = 0;
            d.damping = 0;
            r->constraintJoint = s.world->CreateJoint(&d);
        }
    }
}

void ApplySettings(BodyRecord* r) {
    Rigidbody* rb = r->rb;
    if (!rb) return;
    b2Body* b = r->body;
    State& s = S();
    bool typeChanged = rb->isKinematic != r->kinematic;
    if (typeChanged) {
        r->kinematic = rb->isKinematic;
        bool was = s.quiet;
        s.quiet = true;
        b->SetType(rb->isKinematic ? b2_kinematicBody : b2_dynamicBody);
        s.quiet = was;
        // A kinematic body stands still unless moved; a body made dynamic starts at rest, as the
        // engine this game was designed on does. Velocities asked for meanwhile apply now.
        b->SetLinearVelocity(rb->isKinematic ? b2Vec2_zero : b2Vec2(rb->pendingVelocity.x, rb->pendingVelocity.y));
        b->SetAngularVelocity(rb->isKinematic ? 0 : rb->pendingAngularVelocity * Mathf::Deg2Rad);
        rb->pendingVelocity = {};
        rb->pendingAngularVelocity = 0;
        r->massDirty = true;
        r->constraints = -1;
    }
    if (rb->gravityScale != r->gravity) b->SetGravityScale(r->gravity = rb->gravityScale);
    if (rb->drag != r->drag) b->SetLinearDamping(r->drag = std::max(0.0f, rb->drag));
    if (rb->angularDrag != r->angularDrag) b->SetAngularDamping(r->angularDrag = std::max(0.0f, rb->angularDrag));
    if (rb->mass != r->mass || rb->inertia != r->inertia || rb->automaticCenterOfMass != r->autoCom ||
        rb->automaticInertia != r->autoInertia || !(rb->centerOfMass == r->com)) {
        r->mass = rb->mass;
        r->inertia = rb->inertia;
        r->autoCom = rb->automaticCenterOfMass;
        r->autoInertia = rb->automaticInertia;
        r->com = rb->centerOfMass;
        r->massDirty = true;
    }
    if (rb->constraints != r->constraints) {
        r->constraints = rb->constraints;
        b->SetFixedRotation(rb->constraints & Rigidbody::FreezeRotation);
        r->massDirty = true;
        RebuildConstraint(r);
    }
}

// ---- joints -----------------------------------------------------------------------------------

float Sign(const JointRecord* jr) { return jr->axis.z < 0 ? -1.0f : 1.0f; }
bool AxisZero(Vector3 a) { return a.x == 0 && a.y == 0 && a.z == 0; }

void ApplyLimits(JointRecord* jr) {
    HingeJoint* h = jr->joint;
    b2RevoluteJoint* j = jr->j;
    if (jr->holding) {
        j->SetLimits(jr->heldAngle, jr->heldAngle);
        j->EnableLimit(true);
        return;
    }
    if (!h->useLimits) {
        j->EnableLimit(false);
        return;
    }
    // Box2D asserts lower <= upper: the pair is ordered, in the axis' sense.
    float sgn = Sign(jr);
    float lo = h->limits.min * Mathf::Deg2Rad * sgn, hi = h->limits.max * Mathf::Deg2Rad * sgn;
    if (lo > hi) std::swap(lo, hi);
    j->SetLimits(lo, hi);
    j->EnableLimit(true);
}

void WakeJointBodies(JointRecord* jr) {
    if (jr->b && jr->b->body) jr->b->body->SetAwake(true);
    if (jr->a && jr->a->body && jr->a->body->GetType() != b2_staticBody) jr->a->body->SetAwake(true);
}

BodyRecord* RecordOf(Rigidbody* rb);

void SyncJoint(JointRecord* jr) {
    State& s = S();
    HingeJoint* h = jr->joint;
    if (!jr->j) {
        Rigidbody* own = h->GetComponent<Rigidbody>();
        BodyRecord* b = own ? RecordOf(own) : nullptr;
        Rigidbody* other = h->connectedBody.get();
        // A connected body that is gone leaves the joint broken, not pinned to the world.
        if (!other && h->connectedBody.handle().generation != 0) return;
        BodyRecord* a = other ? RecordOf(other) : nullptr;
        if (!b || (other && !a) || a == b) return;
        jr->a = a;
        jr->b = b;
        b2RevoluteJointDef d;
        Vector3 anchor = h->transform()->TransformPoint(h->anchor);
        d.Initialize(a ? a->body : s.ground, b->body, b2Vec2(anchor.x, anchor.y));
        d.collideConnected = false;
        jr->j = static_cast<b2RevoluteJoint*>(s.world->CreateJoint(&d));
        jr->holding = false;
        jr->axis = h->axis;
        jr->useSpring = h->useSpring;
        jr->useLimits = h->useLimits;
        jr->target = h->spring.targetPosition;
        jr->lmin = h->limits.min;
        jr->lmax = h->limits.max;
        if (AxisZero(h->axis)) {
            jr->holding = true;
            jr->heldAngle = jr->j->GetJointAngle();
        }
        ApplyLimits(jr);
        return;
    }
    bool changed = false;
    if (!(h->axis == jr->axis)) {
        bool zeroNow = AxisZero(h->axis);
        if (zeroNow && !jr->holding) {
            jr->holding = true;
            jr->heldAngle = jr->j->GetJointAngle();
        } else if (!zeroNow) {
            jr->holding = false;  // the limits come back
        }
        jr->axis = zeroNow ? jr->axis : h->axis;
        if (zeroNow) jr->axis = Vector3{0, 0, 0};
        changed = true;
    }
    if (h->useLimits != jr->useLimits || h->limits.min != jr->lmin || h->limits.max != jr->lmax) {
        jr->useLimits = h->useLimits;
        jr->lmin = h->limits.min;
        jr->lmax = h->limits.max;
        changed = true;
    }
    if (h->useSpring != jr->useSpring || h->spring.targetPosition != jr->target) {
        jr->useSpring = h->useSpring;
        jr->target = h->spring.targetPosition;
        WakeJointBodies(jr);  // a new goal: a resting arm must move again
    }
    if (changed) {
        ApplyLimits(jr);
        WakeJointBodies(jr);
    }
}

// The spring Box2D lacks, from the joint angle before each step. The torque never wakes a sleeping
// body: a spring at rest on its target would otherwise keep it awake for ever.
void ApplySpring(JointRecord* jr) {
    HingeJoint* h = jr->joint;
    if (!jr->j || !h->useSpring || jr->holding || AxisZero(h->axis)) return;
    float sgn = Sign(jr);
    float angle = sgn * jr->j->GetJointAngle();
    float speed = sgn * jr->j->GetJointSpeed();
    float torque = -h->spring.spring * (angle - h->spring.targetPosition * Mathf::Deg2Rad) - h->spring.damper * speed;
    torque *= sgn;
    b2Body* bb = jr->j->GetBodyB();
    b2Body* ba = jr->j->GetBodyA();
    if (bb->GetType() == b2_dynamicBody) bb->ApplyTorque(torque, false);
    if (ba->GetType() == b2_dynamicBody) ba->ApplyTorque(-torque, false);
}

BodyRecord* RecordOf(Rigidbody* rb) { return rb ? rb->record : nullptr; }

// ---- sync -------------------------------------------------------------------------------------

BodyRecord* OwnerFor(Collider* c) {
    for (Transform* t = c->transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>())
            if (BodyRecord* r = RecordOf(rb)) return r;
    return nullptr;
}

void PlacePending() {
    State& s = S();
    if (s.pendingFixtures.empty()) return;
    auto list = std::move(s.pendingFixtures);
    s.pendingFixtures.clear();
    for (FixtureRecord* f : list) {
        if (!f->pending) continue;
        f->pending = false;
        BodyRecord* owner = OwnerFor(f->collider);
        if (!owner) owner = NewBody(nullptr, f->collider->transform());
        f->body = owner;
        owner->fixtures.push_back(f);
        BuildFixture(f);
    }
}

// Edits of collider shapes and moves of static colliders are rare, and looking for them touches
// every shape's transform: a step looks at one part in EditCheckPeriod of them, in turn. Moving
// bodies are looked at every step; an explicit sync (queries, SyncTransforms) looks at everything.
constexpr unsigned EditCheckPeriod = 8;

void SyncBody(BodyRecord* r, unsigned index, unsigned phase, bool full) {
    ApplySettings(r);
    const bool isStatic = r->body->GetType() == b2_staticBody;
    if ((full || !isStatic || (index % EditCheckPeriod) == phase) && ChainChanged(r)) {
        Vector3 p = r->xform->position();
        float a = r->xform->rotation() * Mathf::Deg2Rad;
        Vector3 scale = r->xform->lossyScale();
        b2Body* b = r->body;
        if (b->GetPosition().x != p.x || b->GetPosition().y != p.y || b->GetAngle() != a) {
            b->SetTransform(b2Vec2(p.x, p.y), a);
            r->lastPos = b->GetPosition();
            r->lastAngle = a;
            if (r->constraintJoint) RebuildConstraint(r);
        }
        TakeChain(r);
        if (!(scale == r->lastScale)) {
            r->lastScale = scale;
            for (FixtureRecord* f : r->fixtures) {
                DestroyFixture(f);
                BuildFixture(f);
            }
        }
    }
    const size_t n = r->fixtures.size();
    const size_t first = full ? 0 : (phase + EditCheckPeriod - index % EditCheckPeriod) % EditCheckPeriod;
    for (size_t i = first; i < n; i += full ? 1 : EditCheckPeriod) {
        FixtureRecord* f = r->fixtures[i];
        RefilterIfLayerChanged(f);
        if (FixtureEdited(f)) {
            DestroyFixture(f);
            BuildFixture(f);
        }
    }
    if (r->massDirty) ApplyMass(r);
}

void SortBodies() {
    State& s = S();
    if (s.bodiesSorted) return;
    // Parents are written back before their children, whose world pose depends on them.
    std::stable_sort(s.moving.begin(), s.moving.end(), [](auto* x, auto* y) { return x->depth < y->depth; });
    s.bodiesSorted = true;
}

void WriteBack() {
    State& s = S();
    bool any = false;
    for (BodyRecord* r : s.moving) {
        b2Body* b = r->body;
        if (!b->IsAwake()) continue;
        b2Vec2 p = b->GetPosition();
        float a = b->GetAngle();
        if (p.x == r->lastPos.x && p.y == r->lastPos.y && a == r->lastAngle) continue;
        r->lastPos = p;
        r->lastAngle = a;
        Transform* t = r->xform;
        Transform* parent = t->parent();
        Vector3 local = parent ? parent->InverseTransformPoint({p.x, p.y, 0}) : Vector3{p.x, p.y, 0};
        local.z = t->localPosition().z;
        t->setLocalPosition(local);
        t->setRotation(a * Mathf::Rad2Deg);
        any = true;
    }
    if (!any) return;
    for (BodyRecord* r : s.moving) TakeChain(r);
}

bool HasRigidbody(const FixtureRecord* f) { return f->body && f->body->rb; }

// Box2D pairs nothing unless one body is dynamic; entries count when either side has a rigid
// body (kinematic too), so sensors on static and kinematic bodies are tested here.
void OwnSensorPass() {
    State& s = S();
    for (auto& kv : s.pairs) kv.second.seen = false;
    for (FixtureRecord* sensor : s.sensors) {
        if (!sensor->trigger || !sensor->fixture || !sensor->body) continue;
        b2Body* sb = sensor->body->body;
        if (sb->GetType() == b2_dynamicBody) continue;
        struct Query : b2QueryCallback {
            FixtureRecord* sensor;
            bool ReportFixture(b2Fixture* other) override {
                FixtureRecord* o = Rec(other);
                if (!o || o == sensor || !o->body || o->body == sensor->body) return true;
                if (other->GetBody()->GetType() == b2_dynamicBody) return true;
                if (!HasRigidbody(sensor) && !HasRigidbody(o)) return true;
                if (!LayersCollide(LayerOf(sensor), LayerOf(o))) return true;
                if (!b2TestOverlap(sensor->fixture->GetShape(), 0, other->GetShape(), 0,
                                   sensor->fixture->GetBody()->GetTransform(), other->GetBody()->GetTransform()))
                    return true;
                State& st = S();
                uint64_t key = PairKey(sensor, o);
                auto it = st.pairs.find(key);
                if (it == st.pairs.end()) {
                    st.pairs.emplace(key, Pair{sensor, o, Ref<Collider>(sensor->collider), Ref<Collider>(o->collider),
                                               PairSource::Own, true});
                    st.events.push_back({Event::TriggerEnter, Ref<Collider>(sensor->collider), Ref<Collider>(o->collider)});
                } else {
                    it->second.seen = true;
                }
                return true;
            }
        } q;
        q.sensor = sensor;
        W().QueryAABB(&q, sensor->fixture->GetAABB(0));
    }
    for (auto it = s.pairs.begin(); it != s.pairs.end();) {
        if (it->second.source == PairSource::Own && !it->second.seen) {
            s.events.push_back({Event::TriggerExit, it->second.ca, it->second.cb});
            it = s.pairs.erase(it);
        } else {
            ++it;
        }
    }
}

void Deliver(const Event& e, Collider* self, Collider* other) {
    GameObject* go = self->gameObject();
    std::vector<GameObject*> targets{go};
    if (Rigidbody* rb = self->AttachedRigidbody(); rb && rb->gameObject() != go) targets.push_back(rb->gameObject());
    // Handles, not pointers: a callback may destroy things at once.
    std::vector<Ref<Behaviour>> behaviours;
    for (GameObject* g : targets)
        for (Behaviour* b : g->GetComponents<Behaviour>()) behaviours.emplace_back(b);
    Ref<Collider> otherRef(other);
    for (auto& ref : behaviours) {
        Behaviour* b = ref.get();
        if (!b || !otherRef) continue;
        if (!b->isActiveAndEnabled() || b->IsDestroyRequested()) continue;
        const std::string& type = b->GetType().fullName;  // static: outlives the behaviour
        std::string name = b->gameObject()->name();
        try {
            if (e.kind == Event::TriggerEnter) b->OnTriggerEnter(other);
            else if (e.kind == Event::TriggerExit) b->OnTriggerExit(other);
            else b->OnCollisionEnter(other);
        } catch (const std::exception& ex) {
            Log::Errorf("trigger callback of {} on '{}' threw: {}", type, name, ex.what());
        }
    }
}

}  // namespace

// ---- PhysicsWorld -----------------------------------------------------------------------------

void PhysicsWorld::AddRigidbody(Rigidbody* rb) {
    if (rb->record) return;
    W();
    rb->record = NewBody(rb, rb->transform());
    ApplySettings(rb->record);
    // Colliders below that belonged to a body further up (or were static) join this one.
    for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>()) {
        FixtureRecord* f = c->record;
        if (!f || f->pending) continue;
        if (f->body == rb->record) continue;
        if (OwnerFor(c) != rb->record) continue;
        BodyRecord* old = f->body;
        DestroyFixture(f);
        std::erase(old->fixtures, f);
        f->body = nullptr;
        f->pending = true;
        S().pendingFixtures.push_back(f);
        if (!old->rb && old->fixtures.empty()) DestroyBodyRecord(old);
    }
}

void PhysicsWorld::RemoveRigidbody(Rigidbody* rb) {
    BodyRecord* r = rb->record;
    if (!r) return;
    rb->record = nullptr;
    DestroyBodyRecord(r);
}

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->record) return;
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
    c->record = f.get();
    s.pendingFixtures.push_back(f.get());
    s.fixtures.push_back(std::move(f));
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    FixtureRecord* f = c->record;
    if (!f) return;
    State& s = S();
    c->record = nullptr;
    BodyRecord* owner = f->body;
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
    if (j->record) return;
    W();
    auto r = std::make_unique<JointRecord>();
    r->joint = j;
    j->record = r.get();
    S().joints.push_back(std::move(r));
}

void PhysicsWorld::RemoveJoint(HingeJoint* j) {
    JointRecord* r = j->record;
    if (!r) return;
    j->record = nullptr;
    State& s = S();
    if (r->j) s.world->DestroyJoint(r->j);
    std::erase_if(s.joints, [&](auto& p) { return p.get() == r; });
}

namespace {
void SyncAll(bool full) {
    State& s = S();
    W();
    PlacePending();
    const unsigned phase = static_cast<unsigned>(s.steps % EditCheckPeriod);
    for (size_t i = 0; i < s.moving.size(); ++i) SyncBody(s.moving[i], static_cast<unsigned>(i), phase, full);
    // Static bodies: a part of them at each step (see EditCheckPeriod).
    for (size_t i = full ? 0 : phase; i < s.bodies.size(); i += full ? 1 : EditCheckPeriod) {
        BodyRecord* r = s.bodies[i].get();
        if (!r->rb) SyncBody(r, full ? static_cast<unsigned>(i) : phase, phase, full);
    }
    for (auto& j : s.joints) SyncJoint(j.get());
    if (s.refilter) {
        s.refilter = false;
        for (b2Body* b = s.world->GetBodyList(); b; b = b->GetNext())
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
    }
    SortBodies();
}
}  // namespace

void PhysicsWorld::Sync() { SyncAll(true); }

void PhysicsWorld::Step(float dt) {
    State& s = S();
    SyncAll(false);
    for (auto& j : s.joints) ApplySpring(j.get());
    for (BodyRecord* r : s.moving)
        if (r->hasMoveTarget) {
            b2Vec2 p = r->body->GetPosition();
            r->body->SetLinearVelocity(b2Vec2((r->moveTarget.x - p.x) / dt, (r->moveTarget.y - p.y) / dt));
        }
    s.world->Step(dt, 8, 3);
    ++s.steps;
    for (BodyRecord* r : s.moving)
        if (r->hasMoveTarget) {
            r->hasMoveTarget = false;
            r->body->SetLinearVelocity(b2Vec2_zero);
        }
    WriteBack();
    OwnSensorPass();
}

void PhysicsWorld::DeliverEvents() {
    State& s = S();
    if (s.events.empty()) return;
    auto events = std::move(s.events);
    s.events.clear();
    for (const Event& e : events) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;  // destroyed since: nothing to tell
        Deliver(e, a, b);
        if (e.a.get() && e.b.get()) Deliver(e, b, a);
    }
}

b2World* PhysicsWorld::Box2DWorld() { return &W(); }

void PhysicsWorld::SetVelocity(Rigidbody* rb, Vector3 v) {
    // Kinematic bodies ignore velocities (nothing is kept for later either).
    if (rb->isKinematic) {
        rb->pendingVelocity = {};
        return;
    }
    BodyRecord* r = rb->record;
    if (!r || r->body->GetType() != b2_dynamicBody) {
        // Not in the world yet, or made dynamic at the next step: applied then.
        rb->pendingVelocity = v;
        return;
    }
    r->body->SetLinearVelocity(b2Vec2(v.x, v.y));
}

Vector3 PhysicsWorld::GetVelocity(const Rigidbody* rb) {
    BodyRecord* r = rb->record;
    if (!r || r->body->GetType() != b2_dynamicBody) return rb->isKinematic ? Vector3{} : rb->pendingVelocity;
    b2Vec2 v = r->body->GetLinearVelocity();
    return {v.x, v.y, 0};
}

void PhysicsWorld::SetAngularVelocity(Rigidbody* rb, float degPerSec) {
    if (rb->isKinematic) {
        rb->pendingAngularVelocity = 0;
        return;
    }
    BodyRecord* r = rb->record;
    if (!r || r->body->GetType() != b2_dynamicBody) {
        rb->pendingAngularVelocity = degPerSec;
        return;
    }
    r->body->SetAngularVelocity(degPerSec * Mathf::Deg2Rad);
}

float PhysicsWorld::GetAngularVelocity(const Rigidbody* rb) {
    BodyRecord* r = rb->record;
    if (!r || r->body->GetType() != b2_dynamicBody) return rb->isKinematic ? 0 : rb->pendingAngularVelocity;
    return r->body->GetAngularVelocity() * Mathf::Rad2Deg;
}

bool PhysicsWorld::IsSleeping(const Rigidbody* rb) {
    BodyRecord* r = rb->record;
    return r && !r->body->IsAwake();
}

void PhysicsWorld::SetAwake(Rigidbody* rb, bool awake) {
    if (BodyRecord* r = rb->record) r->body->SetAwake(awake);
}

void PhysicsWorld::MovePosition(Rigidbody* rb, Vector3 p) {
    BodyRecord* r = rb->record;
    if (!r) {
        rb->transform()->setPosition({p.x, p.y, rb->transform()->position().z});
        return;
    }
    if (r->body->GetType() == b2_kinematicBody) {
        r->hasMoveTarget = true;
        r->moveTarget = p;
        return;
    }
    r->body->SetTransform(b2Vec2(p.x, p.y), r->body->GetAngle());
    r->body->SetAwake(true);
    Transform* t = r->xform;
    Vector3 cur = t->position();
    t->setPosition({p.x, p.y, cur.z});
    TakeChain(r);
    r->lastPos = r->body->GetPosition();
}

void PhysicsWorld::AddForce(Rigidbody* rb, Vector3 f) {
    BodyRecord* r = rb->record;
    if (!r || rb->isKinematic || r->body->GetType() != b2_dynamicBody) return;
    r->body->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
}

Vector3 PhysicsWorld::Position(const Rigidbody* rb) {
    BodyRecord* r = rb->record;
    if (!r) return rb->transform()->position();
    b2Vec2 p = r->body->GetPosition();
    return {p.x, p.y, 0};
}

float PhysicsWorld::JointAngle(const HingeJoint* j) {
    JointRecord* r = j->record;
    if (!r || !r->j) return 0;
    return (j->axis.z < 0 ? -1.0f : 1.0f) * r->j->GetJointAngle() * Mathf::Rad2Deg;
}

float PhysicsWorld::JointSpeed(const HingeJoint* j) {
    JointRecord* r = j->record;
    if (!r || !r->j) return 0;
    return (j->axis.z < 0 ? -1.0f : 1.0f) * r->j->GetJointSpeed() * Mathf::Rad2Deg;
}

// ---- components -------------------------------------------------------------------------------

Vector3 Rigidbody::Velocity() const { return PhysicsWorld::GetVelocity(this); }
void Rigidbody::SetVelocity(Vector3 v) { PhysicsWorld::SetVelocity(this, v); }
float Rigidbody::AngularVelocity() const { return PhysicsWorld::GetAngularVelocity(this); }
void Rigidbody::SetAngularVelocity(float d) { PhysicsWorld::SetAngularVelocity(this, d); }
bool Rigidbody::IsSleeping() const { return PhysicsWorld::IsSleeping(this); }
void Rigidbody::WakeUp() { PhysicsWorld::SetAwake(this, true); }
void Rigidbody::Sleep() { PhysicsWorld::SetAwake(this, false); }
void Rigidbody::MovePosition(Vector3 p) { PhysicsWorld::MovePosition(this, p); }
void Rigidbody::AddForce(Vector3 f) { PhysicsWorld::AddForce(this, f); }
Vector3 Rigidbody::Position() const { return PhysicsWorld::Position(this); }
void Rigidbody::OnEnable() { PhysicsWorld::AddRigidbody(this); }
void Rigidbody::OnDisable() { PhysicsWorld::RemoveRigidbody(this); }
void Rigidbody::OnDestroy() { PhysicsWorld::RemoveRigidbody(this); }
Rigidbody::~Rigidbody() { PhysicsWorld::RemoveRigidbody(this); }

void Collider::OnEnable() { PhysicsWorld::AddCollider(this); }
void Collider::OnDisable() { PhysicsWorld::RemoveCollider(this); }
void Collider::OnDestroy() { PhysicsWorld::RemoveCollider(this); }
Collider::~Collider() { PhysicsWorld::RemoveCollider(this); }

float HingeJoint::Angle() const { return PhysicsWorld::JointAngle(this); }
float HingeJoint::Velocity() const { return PhysicsWorld::JointSpeed(this); }
void HingeJoint::OnEnable() { PhysicsWorld::AddJoint(this); }
void HingeJoint::OnDisable() { PhysicsWorld::RemoveJoint(this); }
void HingeJoint::OnDestroy() { PhysicsWorld::RemoveJoint(this); }
HingeJoint::~HingeJoint() { PhysicsWorld::RemoveJoint(this); }

// ---- Physics ----------------------------------------------------------------------------------

namespace {
struct Candidate {
    FixtureRecord* f;
    float z;
};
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
}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3, RaycastHit& hit, float maxDistance, int layerMask) {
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
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Errorf("IgnoreLayerCollision: layers {} and {} must be 0 to 31", a, b);
        return;
    }
    State& s = S();
    W();
    if (ignore) {
        s.layerMasks[a] &= ~(1u << b);
        s.layerMasks[b] &= ~(1u << a);
    } else {
        s.layerMasks[a] |= 1u << b;
        s.layerMasks[b] |= 1u << a;
    }
    s.refilter = true;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    W();
    return !LayersCollide(a, b);
}

void Physics::SetGravity(Vector3 g) {
    S().gravity = g;
    W().SetGravity(b2Vec2(g.x, g.y));
}

Vector3 Physics::Gravity() { return S().gravity; }
long long Physics::StepCount() { return S().steps; }
void Physics::SyncTransforms() { PhysicsWorld::Sync(); }

}  // namespace Engine
