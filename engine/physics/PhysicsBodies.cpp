// Bodies and their shapes: records made from the components, kept in step with the scene, and the
// Rigidbody accessors of the physics world.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsState.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine::PhysicsDetail {

namespace {

// Keeps Box2D bodies and fixtures in step with the scene's components, in both directions.
// PlacePending gives each waiting collider a body and a shape. SyncBody compares live components
// with the values stored in their records and carries differences into Box2D. WriteBack copies
// poses Box2D has changed back into the transforms, and needs the parents-first order SortBodies
// makes. Each record's snapshots must be renewed whenever a transform is written here, or the next
// sync takes that write for an edit by the game. The velocity accessors hold a request on the
// component until a dynamic body exists to take it.
constexpr float MinHalfExtent = 0.005f;

// ---- poses ------------------------------------------------------------------------------------

void TakeChain(BodyRecord* r) {
    // Stores the local pose of the body's transform and of its ancestors up to the root, so a move
    // anywhere above the body shows in ChainChanged.
    r->chain.clear();
    for (Transform* t = r->xform; t; t = t->parent())
        r->chain.push_back({t, t->localPosition(), t->localRotation(), t->localScale()});
    // Depth is the chain's length: 1 for a root, 2 for its child. A changed depth makes the order
    // of the moving list stale.
    if (r->depth != static_cast<int>(r->chain.size())) S().bodiesSorted = false;
    r->depth = static_cast<int>(r->chain.size());
}

bool ChainChanged(const BodyRecord* r) {
    const Transform* t = r->xform;
    for (const Snap& sn : r->chain) {
        // Catches a new parent and also a chain that has become shorter: t is then null and must
        // not reach the comparison below. The stored pointer is only compared, never followed.
        if (t != sn.t) return true;
        if (!(t->localPosition() == sn.p) || t->localRotation() != sn.r || !(t->localScale() == sn.s))
            return true;
        t = t->parent();
    }
    // A transform left over after the last snapshot means the old root now has a parent.
    return t != nullptr;
}

// A dynamic body teleported by the game: its transform follows at once.
void MoveBodyTo(BodyRecord* r, Vector3 p) {
    // The present angle is kept, only the position jumps.
    r->body->SetTransform(b2Vec2(p.x, p.y), r->body->GetAngle());
    r->body->SetAwake(true);
    Transform* t = r->xform;
    Vector3 cur = t->position();
    t->setPosition({p.x, p.y, cur.z});
    // With the chain and lastPos renewed, SyncBody sees no edit by the game and WriteBack sees no
    // motion by Box2D.
    TakeChain(r);
    r->lastPos = r->body->GetPosition();
}

Vector3 AbsScale(Vector3 s) {
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// ---- shapes -----------------------------------------------------------------------------------

// The collider's shape in its body's frame.
void BuildFixture(FixtureRecord* f) {
    BodyRecord* br = f->body;
    ENGINE_ASSERT(br && br->body && "a fixture is built on a body that exists");
    ENGINE_ASSERT(std::find(br->fixtures.begin(), br->fixtures.end(), f) != br->fixtures.end() &&
                  "a fixture is in its body's list");
    Collider* c = f->collider;
    Transform* ct = f->xform;
    Transform* bt = br->xform;
    Vector3 bodyPos = bt->position();
    float bodyRot = bt->rotation() * Mathf::Deg2Rad;
    float cb = std::cos(-bodyRot), sb = std::sin(-bodyRot);
    // World point to body frame: subtract the body's position, then turn by minus its angle. Body
    // at (2, 1) turned 90 degrees, point (2, 4): d is (0, 3), cb is 0, sb is -1, so the result is
    // (3, 0). Scale is left out because a Box2D body has none.
    auto toBody = [&](Vector3 world) {
        Vector3 d = world - bodyPos;
        return b2Vec2(cb * d.x - sb * d.y, sb * d.x + cb * d.y);
    };
    // Mirrored objects have negative scale, and Box2D needs positive sizes. The mirroring still
    // reaches the shape's centre through TransformPoint.
    Vector3 scale = AbsScale(ct->lossyScale());
    b2FixtureDef def;
    b2PolygonShape box;
    b2CircleShape circle;
    // A collider on the body's own transform moves with the body, so FixtureEdited must ignore its
    // local position and rotation; otherwise ordinary motion would rebuild the shape again and
    // again.
    f->onBody = ct == bt;
    f->layer = LayerOf(f);
    // From here on the record takes the values this shape is built from. FixtureEdited compares
    // against exactly these, so a new setting used in the shape must be stored here and compared
    // there.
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
        // Half the size times the world scale: size 2 at scale -1.5 gives 1.5. A size of zero
        // gives MinHalfExtent, so the polygon never collapses to a line.
        float hx = std::max(MinHalfExtent, std::fabs(bc->size.x) * scale.x / 2);
        float hy = std::max(MinHalfExtent, std::fabs(bc->size.y) * scale.y / 2);
        // The box's angle is relative to the body: a collider at 50 degrees on a body at 20 is
        // built at 30.
        box.SetAsBox(hx, hy, toBody(ct->TransformPoint(bc->center)),
                     (ct->rotation() - bt->rotation()) * Mathf::Deg2Rad);
        def.shape = &box;
    } else if (f->kind == FixtureRecord::Kind::Circle) {
        auto* cc = static_cast<CircleCollider*>(c);
        f->radius = cc->radius;
        f->center = cc->center;
        circle.m_p = toBody(ct->TransformPoint(cc->center));
        // A Box2D circle cannot become an ellipse, so the larger axis wins: radius 0.5 at scale
        // (2, 3) becomes 1.5.
        circle.m_radius = std::max(MinHalfExtent, std::fabs(cc->radius) * std::max(scale.x, scale.y));
        def.shape = &circle;
    } else {
        return;
    }
    def.isSensor = c->isTrigger;
    def.friction = c->friction;
    def.restitution = c->bounciness;
    // The density gives only the mass distribution; ApplyMass scales it to the component's mass.
    def.density = 1.0f;
    // The fixture carries its record's address into the contact callbacks, so the record must
    // outlive the fixture.
    def.userData.pointer = reinterpret_cast<uintptr_t>(f);
    f->fixture = br->body->CreateFixture(&def);
    br->massDirty = true;
    auto& sensors = S().sensors;
    // Rebuilding a trigger must not list it twice. One that stops being a trigger stays listed,
    // and OwnSensorPass passes over it.
    if (c->isTrigger && std::find(sensors.begin(), sensors.end(), f) == sensors.end()) sensors.push_back(f);
}

bool FixtureEdited(const FixtureRecord* f) {
    const Collider* c = f->collider;
    const Transform* t = f->xform;
    // Only the collider's own local scale is looked at here. A changed world scale of the body is
    // found by SyncBody, which rebuilds all the body's shapes.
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
        default:
            return false;
    }
}

void RebuildFixture(FixtureRecord* f) {
    // Box2D shapes are replaced, not edited in place. The old one goes quietly, so a trigger pair
    // that still overlaps gets no exit and second entry.
    DestroyFixture(f);
    BuildFixture(f);
}

// A layer changed after the shape was made: Box2D must filter its pairs again.
void RefilterIfLayerChanged(FixtureRecord* f) {
    int layer = LayerOf(f);
    if (layer == f->layer) return;
    f->layer = layer;
    if (f->fixture) f->fixture->Refilter();
}

// ---- settings of rigid bodies -----------------------------------------------------------------

void ApplyMass(BodyRecord* r) {
    // Cleared before the early return, so static and kinematic bodies do not stay marked;
    // ApplySettings marks the body again when its type changes.
    r->massDirty = false;
    Rigidbody* rb = r->rb;
    b2Body* b = r->body;
    if (!rb || b->GetType() != b2_dynamicBody) return;
    // Undoes any earlier SetMassData, so the figures read next come from the fixtures alone.
    b->ResetMassData();
    b2MassData auto_;
    b->GetMassData(&auto_);
    float m = rb->mass > 0 ? rb->mass : 1.0f;
    b2Vec2 c = auto_.center;
    // Box2D reports inertia about the body's origin; taking off mass times squared distance leaves
    // the inertia about the centre of mass.
    float ic = auto_.I - auto_.mass * b2Dot(auto_.center, auto_.center);
    // Inertia grows in proportion to mass. A 2 by 1 box has mass 2 and central inertia 0.833 at
    // density 1; with a component mass of 6 it becomes 2.5. Without usable shape inertia, half the
    // mass stands in.
    float inertia = auto_.mass > 0 && ic > 0 ? ic * (m / auto_.mass) : 0.5f * m;
    if (b->GetFixtureList() == nullptr) c.SetZero();
    if (!rb->automaticCenterOfMass) c.Set(rb->centerOfMass.x, rb->centerOfMass.y);
    if (!rb->automaticInertia) inertia = std::max(1e-6f, rb->inertia);
    b2MassData md;
    md.mass = m;
    md.center = c;
    // SetMassData expects inertia about the origin again, so the offset is added back for the
    // centre finally chosen: 2.5 with mass 6 and centre (1, 0) gives 8.5.
    md.I = inertia + m * b2Dot(c, c);
    b->SetMassData(&md);
}

void RebuildConstraint(BodyRecord* r) {
    State& s = S();
    // The old joint goes first, before the early return, so a body turned kinematic or freed of
    // its constraints keeps none.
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
    // Both axes frozen: a pin at the centre of mass, which still lets the body turn. Frozen
    // rotation is added by SetFixedRotation in ApplySettings.
    if (fx && fy) {
        b2RevoluteJointDef d;
        d.Initialize(s.ground, r->body, at);
        r->constraintJoint = s.world->CreateJoint(&d);
    } else if (fx || fy) {
        // The axis is the direction left free: freezing x lets the body slide along y.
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

// Velocities asked for while the body had none (or was kinematic) apply now, once.
void TakePendingVelocity(Rigidbody* rb, b2Body* b) {
    // References into the component, so the clearing below empties the stored request and it
    // cannot be applied a second time.
    Vector3& v = Access::PendingVelocity(rb);
    float& w = Access::PendingAngularVelocity(rb);
    b->SetLinearVelocity(rb->isKinematic ? b2Vec2_zero : b2Vec2(v.x, v.y));
    b->SetAngularVelocity(rb->isKinematic ? 0 : w * Mathf::Deg2Rad);
    v = {};
    w = 0;
}

}  // namespace

void DestroyFixture(FixtureRecord* f) {
    if (f->fixture && f->body && f->body->body) {
        // Removing a fixture makes Box2D end its contacts. While quiet, EndContact keeps the
        // trigger pairs instead of reporting exits.
        QuietScope quiet;
        f->body->body->DestroyFixture(f->fixture);
        f->body->massDirty = true;
    }
    // Cleared even when the body is already gone, so no stale pointer remains in the record.
    f->fixture = nullptr;
}

void DestroyBodyRecord(BodyRecord* r) {
    State& s = S();
    // The colliders outlive this body. They go back to the waiting list, where PlacePending finds
    // them another owner; the pending flag keeps each from being listed twice.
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
        QuietScope quiet;
        s.world->DestroyBody(r->body);
    }
    r->body = nullptr;
    r->constraintJoint = nullptr;
    std::erase(s.moving, r);
    // The list owns the record, so this frees r. It has to come last, and callers must not use the
    // pointer afterwards.
    std::erase_if(s.bodies, [&](auto& p) { return p.get() == r; });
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
    // No Rigidbody means a static body, made for a collider without an owner.
    def.type = rb ? (rb->isKinematic ? b2_kinematicBody : b2_dynamicBody) : b2_staticBody;
    rec->body = W().CreateBody(&def);
    rec->lastPos = def.position;
    rec->lastAngle = def.angle;
    rec->lastScale = xform->lossyScale();
    if (rb) {
        rec->kinematic = rb->isKinematic;
        if (rb->isKinematic) {
            Access::PendingVelocity(rb) = {};
            Access::PendingAngularVelocity(rb) = 0;
        } else {
            TakePendingVelocity(rb, rec->body);
        }
    }
    TakeChain(rec.get());
    // Taken before the record is moved into the list. The record itself stays at its address when
    // the list grows, so the pointer remains good.
    BodyRecord* raw = rec.get();
    s.bodies.push_back(std::move(rec));
    // Only bodies with a Rigidbody are written back to their transforms; static ones just follow
    // the scene.
    if (rb) s.moving.push_back(raw);
    s.bodiesSorted = false;
    return raw;
}

void ApplySettings(BodyRecord* r) {
    Rigidbody* rb = r->rb;
    if (!rb) return;
    b2Body* b = r->body;
    bool typeChanged = rb->isKinematic != r->kinematic;
    if (typeChanged) {
        r->kinematic = rb->isKinematic;
        {
            // Changing the type drops the body's contacts, which must not be reported as trigger
            // exits.
            QuietScope quiet;
            b->SetType(rb->isKinematic ? b2_kinematicBody : b2_dynamicBody);
        }
        // A kinematic body stands still unless moved; a body made dynamic starts at rest, as the
        // engine this game was designed on does. Velocities asked for meanwhile apply now.
        TakePendingVelocity(rb, b);
        r->massDirty = true;
        // Makes the stored value differ, so the block at the end applies the constraints again for
        // the new type.
        r->constraints = -1;
    }
    if (rb->gravityScale != r->gravity) b->SetGravityScale(r->gravity = rb->gravityScale);
    if (rb->drag != r->drag) b->SetLinearDamping(r->drag = std::max(0.0f, rb->drag));
    if (rb->angularDrag != r->angularDrag)
        b->SetAngularDamping(r->angularDrag = std::max(0.0f, rb->angularDrag));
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
        // The joint is built for the body's present position; SyncBody builds it again after a
        // teleport.
        RebuildConstraint(r);
    }
}

BodyRecord* RecordOf(Rigidbody* rb) {
    return rb ? Access::Record(rb) : nullptr;
}

// Nearest Rigidbody upwards that has a record. One not in the world is passed over, so its
// colliders may join a body further up.
BodyRecord* OwnerFor(Collider* c) {
    for (Transform* t = c->transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>())
            if (BodyRecord* r = RecordOf(rb)) return r;
    return nullptr;
}

// ---- sync -------------------------------------------------------------------------------------

void PlacePending() {
    State& s = S();
    if (s.pendingFixtures.empty()) return;
    // The list is taken out first, so anything queued during the loop waits for the next call and
    // does not disturb this iteration.
    auto list = std::move(s.pendingFixtures);
    s.pendingFixtures.clear();
    for (FixtureRecord* f : list) {
        // An entry whose flag was cleared while it waited is no longer wanted.
        if (!f->pending) continue;
        f->pending = false;
        BodyRecord* owner = OwnerFor(f->collider);
        if (!owner) owner = NewBody(nullptr, f->collider->transform());
        f->body = owner;
        // Listed before it is built: BuildFixture asserts that the body already knows the fixture.
        owner->fixtures.push_back(f);
        BuildFixture(f);
    }
}

void SyncBody(BodyRecord* r, unsigned index, unsigned phase, bool full) {
    ENGINE_ASSERT(r->body && "a body record holds its Box2D body while it is in the world");
    ApplySettings(r);
    const bool isStatic = r->body->GetType() == b2_staticBody;
    // Moving bodies are compared at every call, static ones only on their turn unless the sync is
    // full. An edit to a static body can thus take up to EditCheckPeriod phases to show.
    if ((full || !isStatic || (index % EditCheckPeriod) == phase) && ChainChanged(r)) {
        Vector3 p = r->xform->position();
        float a = r->xform->rotation() * Mathf::Deg2Rad;
        Vector3 scale = r->xform->lossyScale();
        b2Body* b = r->body;
        // A chain can change while the world pose stays equal, as when an object gets a new parent
        // but keeps its place; the body is then left alone.
        if (b->GetPosition().x != p.x || b->GetPosition().y != p.y || b->GetAngle() != a) {
            b->SetTransform(b2Vec2(p.x, p.y), a);
            r->lastPos = b->GetPosition();
            r->lastAngle = a;
            // The joint is anchored to the old place and would pull the body back there.
            if (r->constraintJoint) RebuildConstraint(r);
        }
        TakeChain(r);
        if (!(scale == r->lastScale)) {
            r->lastScale = scale;
            for (FixtureRecord* f : r->fixtures) RebuildFixture(f);
        }
    }
    const size_t n = r->fixtures.size();
    // Fixture i is due when (index + i) % EditCheckPeriod equals phase. With a period of 8, index
    // 3 and phase 1, first is (1 + 8 - 3) % 8 = 6, so fixtures 6, 14 and so on are checked.
    const size_t first = full ? 0 : (phase + EditCheckPeriod - index % EditCheckPeriod) % EditCheckPeriod;
    for (size_t i = first; i < n; i += full ? 1 : EditCheckPeriod) {
        FixtureRecord* f = r->fixtures[i];
        RefilterIfLayerChanged(f);
        if (FixtureEdited(f)) RebuildFixture(f);
    }
    // Last, since the rebuilds above mark the mass dirty; several changed shapes then cost one
    // calculation.
    if (r->massDirty) ApplyMass(r);
}

void SortBodies() {
    State& s = S();
    // NewBody and a depth change in TakeChain clear this flag; otherwise the order still holds.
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
        // Exact comparison with the last pose exchanged: a body that has not moved leaves its
        // transform untouched.
        if (p.x == r->lastPos.x && p.y == r->lastPos.y && a == r->lastAngle) continue;
        r->lastPos = p;
        r->lastAngle = a;
        Transform* t = r->xform;
        Transform* parent = t->parent();
        Vector3 local = parent ? parent->InverseTransformPoint({p.x, p.y, 0}) : Vector3{p.x, p.y, 0};
        // Physics knows no depth, so the transform keeps its own local z.
        local.z = t->localPosition().z;
        t->setLocalPosition(local);
        t->setRotation(a * Mathf::Rad2Deg);
        any = true;
    }
    if (!any) return;
    // Snapshots include ancestors, so writing one body also changes the chains of bodies below it.
    // All are taken again, or SyncBody would treat these writes as moves by the game.
    for (BodyRecord* r : s.moving) TakeChain(r);
}

}  // namespace Engine::PhysicsDetail

namespace Engine {

using namespace PhysicsDetail;

void PhysicsWorld::SetVelocity(Rigidbody* rb, Vector3 v) {
    // Kinematic bodies ignore velocities (nothing is kept for later either).
    if (rb->isKinematic) {
        Access::PendingVelocity(rb) = {};
        return;
    }
    BodyRecord* r = Access::Record(rb);
    if (!r || r->body->GetType() != b2_dynamicBody) {
        // Not in the world yet, or made dynamic at the next step: applied then.
        Access::PendingVelocity(rb) = v;
        return;
    }
    r->body->SetLinearVelocity(b2Vec2(v.x, v.y));
}

Vector3 PhysicsWorld::GetVelocity(const Rigidbody* rb) {
    BodyRecord* r = Access::Record(rb);
    // Answers with the waiting value, so a velocity just set reads back even before the body can
    // take it.
    if (!r || r->body->GetType() != b2_dynamicBody)
        return rb->isKinematic ? Vector3{} : Access::PendingVelocity(rb);
    b2Vec2 v = r->body->GetLinearVelocity();
    return {v.x, v.y, 0};
}

void PhysicsWorld::SetAngularVelocity(Rigidbody* rb, float degPerSec) {
    if (rb->isKinematic) {
        Access::PendingAngularVelocity(rb) = 0;
        return;
    }
    BodyRecord* r = Access::Record(rb);
    if (!r || r->body->GetType() != b2_dynamicBody) {
        Access::PendingAngularVelocity(rb) = degPerSec;
        return;
    }
    // The components speak degrees, Box2D radians: 180 becomes about 3.14.
    r->body->SetAngularVelocity(degPerSec * Mathf::Deg2Rad);
}

float PhysicsWorld::GetAngularVelocity(const Rigidbody* rb) {
    BodyRecord* r = Access::Record(rb);
    if (!r || r->body->GetType() != b2_dynamicBody)
        return rb->isKinematic ? 0 : Access::PendingAngularVelocity(rb);
    return r->body->GetAngularVelocity() * Mathf::Rad2Deg;
}

bool PhysicsWorld::IsSleeping(const Rigidbody* rb) {
    BodyRecord* r = Access::Record(rb);
    return r && !r->body->IsAwake();
}

void PhysicsWorld::SetAwake(Rigidbody* rb, bool awake) {
    if (BodyRecord* r = Access::Record(rb)) r->body->SetAwake(awake);
}

void PhysicsWorld::MovePosition(Rigidbody* rb, Vector3 p) {
    BodyRecord* r = Access::Record(rb);
    if (!r) {
        rb->transform()->setPosition({p.x, p.y, rb->transform()->position().z});
        return;
    }
    // The body's present type decides, not the component's flag, which may have changed since the
    // last sync. A kinematic body only notes the target here; others jump at once.
    if (r->body->GetType() == b2_kinematicBody) {
        r->hasMoveTarget = true;
        r->moveTarget = p;
        return;
    }
    MoveBodyTo(r, p);
}

void PhysicsWorld::AddForce(Rigidbody* rb, Vector3 f) {
    BodyRecord* r = Access::Record(rb);
    // Unlike a velocity, a force that cannot act now is dropped, not kept for later.
    if (!r || rb->isKinematic || r->body->GetType() != b2_dynamicBody) return;
    r->body->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
}

Vector3 PhysicsWorld::Position(const Rigidbody* rb) {
    BodyRecord* r = Access::Record(rb);
    // Without a body the transform answers, its z included; with one, z is 0.
    if (!r) return rb->transform()->position();
    b2Vec2 p = r->body->GetPosition();
    return {p.x, p.y, 0};
}

}  // namespace Engine
