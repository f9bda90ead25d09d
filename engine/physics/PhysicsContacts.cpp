// Contacts and triggers: Box2D's filter and listeners, the own sensor pass, and the delivery of
// the frame's callbacks after its steps.
#include <string>

#include "engine/base/CallbackGuard.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicsState.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine::PhysicsDetail {

namespace {

// Turns overlaps and touches into events and hands them to the behaviours concerned. Two sources
// feed one pair table: the Box2D listener, and OwnSensorPass for pairs without a dynamic body. The
// table makes sure an overlap is entered once, whichever source sees it, and the pair's source
// decides who may end it. Events only collect in a queue until DeliverEvents runs them, because
// callbacks may destroy objects and Box2D must not be changed from inside its own callbacks.
bool HasRigidbody(const FixtureRecord* f) {
    return f->body && f->body->rb;
}

void Deliver(const ContactEvent& e, Collider* self, Collider* other) {
    Ref<Collider> selfRef(self);
    GameObject* go = self->gameObject();
    std::vector<GameObject*> targets{go};
    // The Rigidbody's object hears of its child colliders' contacts too, but is not added twice
    // when it is the collider's own object.
    if (Rigidbody* rb = self->AttachedRigidbody(); rb && rb->gameObject() != go)
        targets.push_back(rb->gameObject());
    // Handles, not pointers: a callback may destroy things at once.
    std::vector<Ref<Behaviour>> behaviours;
    for (GameObject* g : targets)
        for (Behaviour* b : g->GetComponents<Behaviour>()) behaviours.emplace_back(b);
    Ref<Collider> otherRef(other);
    for (auto& ref : behaviours) {
        Behaviour* b = ref.get();
        if (!b || !otherRef) continue;
        // Asked just before each call, since an earlier callback for the same event may have
        // disabled or destroyed this behaviour.
        if (!b->isActiveAndEnabled() || b->IsDestroyRequested()) continue;
        const std::string& type = b->GetType().fullName;  // static: outlives the behaviour
        // A copy, because the error text may be wanted after the callback has destroyed the
        // object.
        std::string name = b->gameObject()->name();
        RunGuarded(
            [&] {
                if (e.kind == ContactEvent::TriggerEnter)
                    b->OnTriggerEnter(other);
                else if (e.kind == ContactEvent::TriggerExit)
                    b->OnTriggerExit(other);
                else
                    b->OnCollisionEnter(other);
            },
            [&] { return fmt::format("trigger callback of {} on '{}'", type, name); });
    }
    // Then those who listen to this very collider.
    if (e.kind != ContactEvent::TriggerEnter || !selfRef || !otherRef) return;
    auto& entered = Access::TriggerEntered(self);
    if (!entered || !entered->HasObservers()) return;
    RunGuarded([&] { entered->OnNext(other); },
               [&] { return fmt::format("trigger stream of a collider on '{}'", go->name()); });
}

}  // namespace

bool Filter::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    FixtureRecord* a = Rec(fa);
    FixtureRecord* b = Rec(fb);
    // Fixtures without a record have no layer to test, so they collide.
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
            // The pair is already known, from the own pass or from a shape rebuilt quietly. Box2D
            // takes it over and no second entry is sent.
            it->second.source = PairSource::Box2D;
            return;
        }
        s.pairs.emplace(key, Pair{a, b, Ref<Collider>(a->collider), Ref<Collider>(b->collider),
                                  PairSource::Box2D, false});
        s.events.push_back(
            {ContactEvent::TriggerEnter, Ref<Collider>(a->collider), Ref<Collider>(b->collider)});
    } else {
        // Solid contacts are reported on entry only and leave no pair, which is why EndContact
        // ignores them.
        s.events.push_back(
            {ContactEvent::CollisionEnter, Ref<Collider>(a->collider), Ref<Collider>(b->collider)});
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
        // The shape is being replaced, not leaving. The pair passes to the own pass: if
        // BeginContact does not claim it back first and the overlap is not found, that pass sends
        // the exit.
        it->second.source = PairSource::Own;
        return;
    }
    s.events.push_back({ContactEvent::TriggerExit, it->second.ca, it->second.cb});
    s.pairs.erase(it);
}

void Goodbye::SayGoodbye(b2Joint* joint) {
    // Box2D destroys joints along with a body. Clearing the pointer avoids a dangling one and lets
    // SyncJoint build the hinge again.
    for (auto& j : S().joints)
        if (j->j == joint) j->j = nullptr;
    for (auto& b : S().bodies)
        if (b->constraintJoint == joint) b->constraintJoint = nullptr;
}

void Goodbye::SayGoodbye(b2Fixture* fixture) {
    if (FixtureRecord* r = Rec(fixture)) r->fixture = nullptr;
}

void DropPairsOf(const FixtureRecord* f) {
    // Pairs hold plain record pointers, so they must go before the record does. No exit is queued
    // for them.
    std::erase_if(S().pairs, [&](auto& kv) { return kv.second.a == f || kv.second.b == f; });
}

// Box2D pairs nothing unless one body is dynamic; entries count when either side has a rigid
// body (kinematic too), so sensors on static and kinematic bodies are tested here.
void OwnSensorPass() {
    State& s = S();
    for (auto& kv : s.pairs) kv.second.seen = false;
    for (FixtureRecord* sensor : s.sensors) {
        if (!sensor->trigger || !sensor->fixture || !sensor->body) continue;
        b2Body* sb = sensor->body->body;
        // Box2D already pairs sensors on dynamic bodies with everything else; the same test inside
        // the query leaves out dynamic partners.
        if (sb->GetType() == b2_dynamicBody) continue;
        struct Query : b2QueryCallback {
            FixtureRecord* sensor;
            bool ReportFixture(b2Fixture* other) override {
                FixtureRecord* o = Rec(other);
                if (!o || o == sensor || !o->body || o->body == sensor->body) return true;
                if (other->GetBody()->GetType() == b2_dynamicBody) return true;
                if (!HasRigidbody(sensor) && !HasRigidbody(o)) return true;
                if (!LayersCollide(LayerOf(sensor), LayerOf(o))) return true;
                // The query compares bounding boxes only, so the real shapes are tested here. Two
                // circles can have overlapping boxes at the corners without touching.
                if (!b2TestOverlap(sensor->fixture->GetShape(), 0, other->GetShape(), 0,
                                   sensor->fixture->GetBody()->GetTransform(),
                                   other->GetBody()->GetTransform()))
                    return true;
                State& st = S();
                uint64_t key = PairKey(sensor, o);
                auto it = st.pairs.find(key);
                if (it == st.pairs.end()) {
                    st.pairs.emplace(key, Pair{sensor, o, Ref<Collider>(sensor->collider),
                                               Ref<Collider>(o->collider), PairSource::Own, true});
                    st.events.push_back({ContactEvent::TriggerEnter, Ref<Collider>(sensor->collider),
                                         Ref<Collider>(o->collider)});
                } else {
                    it->second.seen = true;
                }
                // Returning true keeps the query going; false would stop it at the first fixture.
                return true;
            }
        } q;
        q.sensor = sensor;
        W().QueryAABB(&q, sensor->fixture->GetAABB(0));
    }
    for (auto it = s.pairs.begin(); it != s.pairs.end();) {
        // Only pairs this pass is responsible for end here. One held by Box2D may well be unseen,
        // as dynamic bodies are skipped above, and waits for EndContact.
        if (it->second.source == PairSource::Own && !it->second.seen) {
            s.events.push_back({ContactEvent::TriggerExit, it->second.ca, it->second.cb});
            it = s.pairs.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Engine::PhysicsDetail

namespace Engine {

using namespace PhysicsDetail;

void PhysicsWorld::DeliverEvents() {
    State& s = S();
    if (s.events.empty()) return;
    // Events raised by the callbacks go into the emptied queue and are left for the next delivery.
    auto events = std::move(s.events);
    s.events.clear();
    for (const ContactEvent& e : events) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;  // destroyed since: nothing to tell
        Deliver(e, a, b);
        // Both sides are told, each with the other as argument. The handles are asked again
        // because the first side's callbacks may have destroyed either collider.
        if (e.a.get() && e.b.get()) Deliver(e, b, a);
    }
}

}  // namespace Engine
