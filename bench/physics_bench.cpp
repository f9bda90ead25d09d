// The busiest stage during the crane's descent: headless engine frames of 0.02 s (one physics step
// each, rendering off) against a bare Box2D world of the same bodies, shapes and joints stepped in
// the same run. Target: the engine at most 1.3 times the bare step, and under 0.5 ms a frame.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

namespace {

constexpr int TerrainPieces = 20;
constexpr int SegmentsPerArm = 20;   // 4 units of stroke at the draw threshold of 0.2
constexpr int StepsPerDescent = 50;  // one second at 3 units per second
constexpr float Speed = 3.0f;
// The arm tips reach the prize and the ground near the end of the descent.
constexpr float StartY = 7.0f;

struct BoxSpec {
    float x, y, w, h, angle;
};

// The stage: steps and ledges of terrain, switches, a barrier with its block, the goal.
std::vector<BoxSpec> Terrain() {
    std::vector<BoxSpec> v;
    for (int i = 0; i < TerrainPieces; ++i)
        v.push_back({-9.5f + i, -1.0f - 0.15f * (i % 4), 1.0f, 1.0f + 0.3f * (i % 3), (i % 5) * 4.0f});
    return v;
}
const std::vector<BoxSpec> Sensors = {{4, 0.4f, 1.8f, 0.6f, 0},
                                      {-3, 0.2f, 0.6f, 0.3f, 0},
                                      {-4.5f, 0.2f, 0.6f, 0.3f, 0},
                                      {-6, 0.2f, 0.6f, 0.3f, 0},
                                      {6.5f, 2, 0.4f, 5, 0}};
const BoxSpec Block{6.5f, 2, 1.2f, 7.5f, 0};
const BoxSpec Prize{0, 0.3f, 1.2f, 0.9f, 0};

// An arm drawn from the hinge: down and out, curling back in, in segments of 0.2 units (the
// right arm mirrors the left). Held open, the tips stay clear of each other.
BoxSpec Segment(int i, bool right) {
    float x = 0, y = 0, heading = -110.0f;
    BoxSpec out{};
    for (int k = 0; k <= i; ++k) {
        float r = heading * 3.14159265f / 180;
        float nx = x + 0.2f * std::cos(r), ny = y + 0.2f * std::sin(r);
        out = {(x + nx) / 2, (y + ny) / 2, 0.2f, 0.32f, heading};
        x = nx;
        y = ny;
        heading += 1.5f;
    }
    if (right) {
        out.x = -out.x;
        out.angle = 180 - out.angle;
    }
    return out;
}

// The crane's velocity for frame n: a second down, a second up, and so on, so that the run stays
// in the descent's kind of contacts without rebuilding the world.
float CraneVelocity(long long n) {
    return (n / StepsPerDescent) % 2 == 0 ? -Speed : Speed;
}

// Sets the crane's velocity every frame, as the descent loop does.
class DescentDriver : public Behaviour {
    ENGINE_TYPE(DescentDriver, Behaviour, "Bench.DescentDriver")

public:
    Rigidbody* body = nullptr;
    long long frame = 0;
    void Update() override { body->SetVelocity({0, CraneVelocity(frame++), 0}); }
};

struct EngineWorld {
    std::unique_ptr<Testing::EngineHarness> h;
    void Build() {
        h = std::make_unique<Testing::EngineHarness>();
        h->delta = 0.02f;
        h->WriteAsset("build.json", R"({"scenes": ["Empty"]})");
        h->WriteAsset("scenes/Empty.json", R"({"objects": []})");
        h->SetStartupHooks(false);
        h->Boot();
        Physics::IgnoreLayerCollision(10, 8);
        Physics::IgnoreLayerCollision(10, 9);
        Physics::IgnoreLayerCollision(12, 9);
        GameObject* stage = GameObject::Create("Stage");
        auto box = [&](const BoxSpec& s, const char* name, bool trigger, int layer) {
            GameObject* go = GameObject::Create(name);
            go->transform()->SetParent(stage->transform(), false);
            go->transform()->setLocalPosition({s.x, s.y, 0});
            go->transform()->setLocalRotation(s.angle);
            go->setLayer(layer);
            auto* c = go->AddComponent<BoxCollider>();
            c->size = {s.w, s.h, 1};
            c->isTrigger = trigger;
            return go;
        };
        for (auto& t : Terrain()) box(t, "Ground", false, 0);
        for (auto& s : Sensors) box(s, "Sensor", true, 12);
        box(Block, "Block", false, 13);
        box(Prize, "Prize", false, 0)->AddComponent<Rigidbody>()->mass = 1;

        GameObject* crane = GameObject::Create("Crane");
        crane->transform()->setPosition({0, StartY, 0});
        GameObject* bodyGo = GameObject::Create("Body");
        bodyGo->transform()->SetParent(crane->transform(), false);
        bodyGo->setLayer(10);
        bodyGo->AddComponent<BoxCollider>()->size = {1.6f, 0.7f, 1};
        auto* body = bodyGo->AddComponent<Rigidbody>();
        body->mass = 5;
        body->gravityScale = 0;
        body->constraints = Rigidbody::FreezeRotation | Rigidbody::FreezePositionX;
        for (bool right : {false, true}) {
            GameObject* arm = GameObject::Create(right ? "ArmRootR" : "ArmRootL");
            arm->transform()->SetParent(bodyGo->transform(), false);
            arm->transform()->setLocalPosition({right ? 0.5f : -0.5f, -0.45f, 0});
            arm->setLayer(8);
            auto* circle = arm->AddComponent<CircleCollider>();
            circle->radius = 0.45f;
            circle->isTrigger = true;
            auto* rb = arm->AddComponent<Rigidbody>();
            rb->gravityScale = 0;
            rb->automaticCenterOfMass = false;
            rb->automaticInertia = false;
            auto* joint = arm->AddComponent<HingeJoint>();
            joint->connectedBody = body;
            joint->useLimits = true;
            joint->limits = {right ? 30.0f : -30.0f, right ? -30.0f : 30.0f};
            joint->spring = {100, 20, 0};
            joint->axis = {0, 0, 0};  // held through the descent
            for (int i = 0; i < SegmentsPerArm; ++i) {
                BoxSpec s = Segment(i, right);
                GameObject* seg = GameObject::Create("Segment");
                seg->setLayer(9);
                seg->transform()->SetParent(arm->transform(), false);
                seg->transform()->setLocalPosition({s.x, s.y, 0});
                seg->transform()->setLocalRotation(s.angle);
                seg->transform()->setLocalScale({s.w, s.h, 1});
                seg->AddComponent<BoxCollider>();
            }
        }
        crane->AddComponent<DescentDriver>()->body = body;
        h->Step(1);  // Start, and the bodies enter the world
    }
};

// The same world, straight in Box2D, with the engine's defaults (friction, angular drag, masses).
constexpr float Friction = 0.4f;
constexpr float AngularDamping = 0.05f;

// The engine's layer matrix of this stage in Box2D's own 16 bits (all layers here are below 16).
b2Filter Filter(int layer, std::initializer_list<int> ignored) {
    b2Filter f;
    f.categoryBits = static_cast<uint16_t>(1u << layer);
    f.maskBits = 0xFFFF;
    for (int i : ignored) f.maskBits &= static_cast<uint16_t>(~(1u << i));
    return f;
}
struct BareWorld {
    std::unique_ptr<b2World> world;
    b2Body* crane = nullptr;
    void Build() {
        world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
        b2BodyDef groundDef;
        b2Body* ground = world->CreateBody(&groundDef);
        auto staticBox = [&](const BoxSpec& s, bool sensor) {
            b2BodyDef d;
            d.position.Set(s.x, s.y);
            d.angle = s.angle * b2_pi / 180;
            b2Body* b = world->CreateBody(&d);
            b2PolygonShape p;
            p.SetAsBox(s.w / 2, s.h / 2);
            b2FixtureDef f;
            f.shape = &p;
            f.isSensor = sensor;
            f.friction = Friction;
            if (sensor) f.filter = Filter(12, {9});
            b->CreateFixture(&f);
        };
        for (auto& t : Terrain()) staticBox(t, false);
        for (auto& s : Sensors) staticBox(s, true);
        staticBox(Block, false);
        {
            b2BodyDef d;
            d.type = b2_dynamicBody;
            d.position.Set(Prize.x, Prize.y);
            d.angularDamping = AngularDamping;
            b2Body* b = world->CreateBody(&d);
            b2PolygonShape p;
            p.SetAsBox(Prize.w / 2, Prize.h / 2);
            b2FixtureDef f;
            f.shape = &p;
            f.density = 1;
            f.friction = Friction;
            b->CreateFixture(&f);
            b2MassData md;
            b->GetMassData(&md);
            float k = 1.0f / md.mass;  // mass 1, as the engine's Rigidbody sets it
            md.I = (md.I - md.mass * b2Dot(md.center, md.center)) * k + b2Dot(md.center, md.center);
            md.mass = 1;
            b->SetMassData(&md);
        }
        b2BodyDef cd;
        cd.type = b2_dynamicBody;
        cd.position.Set(0, StartY);
        cd.fixedRotation = true;
        cd.gravityScale = 0;
        cd.angularDamping = AngularDamping;
        crane = world->CreateBody(&cd);
        b2PolygonShape head;
        head.SetAsBox(0.8f, 0.35f);
        b2FixtureDef hf;
        hf.shape = &head;
        hf.density = 1;
        hf.friction = Friction;
        hf.filter = Filter(10, {8, 9});
        crane->CreateFixture(&hf);
        b2PrismaticJointDef slide;
        slide.Initialize(ground, crane, crane->GetPosition(), b2Vec2(0, 1));
        world->CreateJoint(&slide);
        for (bool right : {false, true}) {
            b2BodyDef ad;
            ad.type = b2_dynamicBody;
            ad.position.Set(right ? 0.5f : -0.5f, StartY - 0.45f);
            ad.gravityScale = 0;
            ad.angularDamping = AngularDamping;
            b2Body* arm = world->CreateBody(&ad);
            b2CircleShape c;
            c.m_radius = 0.45f;
            b2FixtureDef cf;
            cf.shape = &c;
            cf.isSensor = true;
            cf.filter = Filter(8, {10});
            arm->CreateFixture(&cf);
            for (int i = 0; i < SegmentsPerArm; ++i) {
                BoxSpec s = Segment(i, right);
                b2PolygonShape p;
                p.SetAsBox(s.w / 2, s.h / 2, b2Vec2(s.x, s.y), s.angle * b2_pi / 180);
                b2FixtureDef sf;
                sf.shape = &p;
                sf.density = 1;
                sf.friction = Friction;
                sf.filter = Filter(9, {10, 12});
                arm->CreateFixture(&sf);
            }
            b2MassData md{1, b2Vec2(0, 0), 1};
            arm->SetMassData(&md);
            b2RevoluteJointDef j;
            j.Initialize(crane, arm, arm->GetPosition());
            j.enableLimit = true;
            j.lowerAngle = j.upperAngle = 0;
            world->CreateJoint(&j);
        }
        b2MassData cm{5, b2Vec2(0, 0), 1};
        crane->SetMassData(&cm);
    }
    long long frame = 0;
    void Step() {
        crane->SetLinearVelocity(b2Vec2(0, CraneVelocity(frame++)));
        world->Step(0.02f, 8, 3);
    }
};

// What each world ends with, to show that both did the same work.
double ContactCount(b2World* world) {
    int n = 0;
    for (b2Contact* c = world->GetContactList(); c; c = c->GetNext()) n += c->IsTouching();
    return n;
}
double AwakeCount(b2World* world) {
    int n = 0;
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
        n += b->GetType() != b2_staticBody && b->IsAwake();
    return n;
}

void BM_EngineDescentFrame(benchmark::State& state) {
    Log::SetInfoToStderr(false);
    EngineWorld w;
    w.Build();
    for (auto _ : state) Runtime::Step(0.02f);
    state.SetItemsProcessed(state.iterations());
    state.counters["contacts"] = ContactCount(PhysicsWorld::Box2DWorld());
    state.counters["awake"] = AwakeCount(PhysicsWorld::Box2DWorld());
}
// Both run the same frames (the same trajectory), repeated: compare the medians.
BENCHMARK(BM_EngineDescentFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_BareBox2DStep(benchmark::State& state) {
    BareWorld w;
    w.Build();
    for (auto _ : state) w.Step();
    state.SetItemsProcessed(state.iterations());
    state.counters["contacts"] = ContactCount(w.world.get());
    state.counters["awake"] = AwakeCount(w.world.get());
}
BENCHMARK(BM_BareBox2DStep)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace
