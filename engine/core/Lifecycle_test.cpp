// Frame-phase rules other code relies on (docs/FRAME.md).
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/World.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Runtime.h"
#include "engine/core/RxBinding.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/rx/Subject.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

namespace {
// Shared log of lifecycle calls; the tests compare it in order, so it shows both what ran and
// when.
std::vector<std::string> events;

void Note(const std::string& who, const char* what) {
    // Entries read like "x.Awake@2": label, hook, frame number.
    events.push_back(who + "." + what + "@" + std::to_string(Time::frameCount()));
}

// Records its lifecycle hooks in the log and holds references of three kinds, to an object, a
// behaviour and a Transform, so the tests can check how each is resolved and remapped.
class Probe : public Behaviour {
    ENGINE_TYPE(Probe, Behaviour, "Test.Probe")
public:
    std::string label = "p";
    Ref<GameObject> other;
    Ref<Probe> peer;
    Ref<Transform> spot;
    void Awake() override { Note(label, "Awake"); }
    void OnEnable() override { Note(label, "OnEnable"); }
    void Start() override { Note(label, "Start"); }
    // Updates are counted, not logged, so the log holds lifecycle events alone.
    void Update() override { ++updates; }
    void OnDisable() override { Note(label, "OnDisable"); }
    void OnDestroy() override { Note(label, "OnDestroy"); }
    void Serialize(Archive& ar) override {
        // The base call keeps the "enabled" field of Behaviour in the file format.
        Behaviour::Serialize(ar);
        ar.Field("label", label);
        ar.Field("other", other);
        ar.Field("peer", peer);
        ar.Field("spot", spot);
    }
    int updates = 0;
};
// Registration lets scene and template files make a Probe by its name, "Test.Probe".
ENGINE_REGISTER_TYPE(Probe)

class LifecycleTest : public ::testing::Test {
protected:
    // The log is file-level and would otherwise carry entries over from the test before.
    void SetUp() override { events.clear(); }
    Testing::EngineHarness h;
};
}  // namespace

TEST_F(LifecycleTest, StartRunsOnTheFrameAfterCreationThenUpdates) {
    h.Step();  // frame 1
    GameObject* go = GameObject::Create("a");
    auto* p = go->AddComponent<Probe>();
    // The object is already active, so Awake and OnEnable run inside AddComponent, without waiting
    // for a step.
    EXPECT_EQ(events, (std::vector<std::string>{"p.Awake@1", "p.OnEnable@1"}));
    EXPECT_EQ(p->updates, 0);
    h.Step();  // frame 2
    EXPECT_EQ(events.back(), "p.Start@2");
    // Start and the first Update share frame 2.
    EXPECT_EQ(p->updates, 1);
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivation) {
    GameObject* go = GameObject::Create("a");
    // Switched off before the component is added, so there is nothing to wake yet.
    go->SetActive(false);
    auto* p = go->AddComponent<Probe>();
    h.Step(2);
    EXPECT_TRUE(events.empty());
    go->SetActive(true);
    // Two steps have passed, hence frame 2: the hooks run inside SetActive itself.
    EXPECT_EQ(events, (std::vector<std::string>{"p.Awake@2", "p.OnEnable@2"}));
    h.Step();
    EXPECT_EQ(events.back(), "p.Start@3");
    go->SetActive(false);
    // Disabling is also immediate, after frame 3 and before frame 4 begins.
    EXPECT_EQ(events.back(), "p.OnDisable@3");
    h.Step();
    EXPECT_EQ(p->updates, 1);  // only frame 3
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAndHandlesReadNull) {
    GameObject* go = GameObject::Create("a");
    GameObject* child = GameObject::Create("child");
    // Only the parent is destroyed below, so the child's probe shows that the whole subtree goes
    // with it.
    child->transform()->SetParent(go->transform());
    auto* p = child->AddComponent<Probe>();
    Ref<Probe> ref(p);
    Ref<GameObject> goRef(go);
    bool ended = false;
    // Stands in for a subscription: the callback must run when the component goes.
    p->BindToLifetime([&] { ended = true; });
    h.Step();
    Object::Destroy(go);
    EXPECT_TRUE(ref);  // still there until the frame ends
    h.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_TRUE(ended);
    // Requested after frame 1, carried out at the end of frame 2.
    EXPECT_EQ(events.back(), "p.OnDestroy@2");
    Object::Destroy(nullptr);  // harmless
}

TEST_F(LifecycleTest, HandlesOfReusedSlotsStayNull) {
    GameObject* a = GameObject::Create("a");
    Ref<GameObject> stale(a);
    // Frees the slot at once, so the next object can take it over.
    Object::DestroyImmediate(a);
    GameObject* b = GameObject::Create("b");
    // The old handle must not start pointing at the new object, even when both had the same slot.
    EXPECT_FALSE(stale);
    EXPECT_EQ(Ref<GameObject>(b)->name(), "b");
}

TEST_F(LifecycleTest, SceneLoadCompletesAtTheEndOfTheRequestingFrame) {
    h.WriteAsset("scenes/A.json",
                 R"({"objects":[{"name":"x","components":[{"type":"Test.Probe","fields":{"label":"x"}}]}]})");
    h.WriteAsset("scenes/B.json",
                 R"({"objects":[{"name":"y","components":[{"type":"Test.Probe","fields":{"label":"y"}}]}]})");
    // Logs into the same list as the probes, which fixes the order of waking and the sceneLoaded
    // event.
    SceneManager::sceneLoaded.Add([](Scene* s, LoadSceneMode) { Note(s->name(), "sceneLoaded"); });
    h.Step();
    auto op = SceneManager::LoadSceneAsync("A");
    // Asking for a load changes nothing yet; the current scene stays until the end of the frame.
    EXPECT_FALSE(op->IsDone());
    h.Step();  // frame 2: loaded at its end
    EXPECT_TRUE(op->IsDone());
    // Objects wake before sceneLoaded is raised, and their Start waits for frame 3.
    EXPECT_EQ(events, (std::vector<std::string>{"x.Awake@2", "x.OnEnable@2", "A.sceneLoaded@2"}));
    h.Step();
    EXPECT_EQ(events.back(), "x.Start@3");
    events.clear();
    auto add = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
    h.Step();
    EXPECT_TRUE(add->IsDone());
    // The additive load in frame 4 keeps A beside B.
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    // A single load replaces both loaded scenes, even though one of them is already named B.
    SceneManager::LoadScene("B");
    h.Step();
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "B");
    // The old objects went away before the new scene woke.
    auto firstDestroy = std::find(events.begin(), events.end(), "x.OnDestroy@5");
    // Frame 5 singles out the y of the second load; the additive copy woke in frame 4.
    auto lastAwake = std::find(events.begin(), events.end(), "y.Awake@5");
    EXPECT_LT(firstDestroy, lastAwake);
}

TEST_F(LifecycleTest, PersistentObjectsSurviveSingleLoads) {
    h.WriteAsset("scenes/A.json", R"({"objects":[]})");
    GameObject* keep = GameObject::Create("keep");
    // Takes the object out of reach of single loads, which would otherwise destroy it with its
    // scene.
    DontDestroyOnLoad(keep);
    GameObject* lose = GameObject::Create("lose");
    // Handles are taken before the load, because the raw pointer to a destroyed object cannot be
    // tested.
    Ref<GameObject> k(keep), l(lose);
    SceneManager::LoadScene("A");
    h.Step();
    EXPECT_TRUE(k);
    EXPECT_FALSE(l);
    // Find looks through the loaded scenes, not just the active one, so the kept object is still
    // found.
    EXPECT_EQ(GameObject::Find("keep"), keep);
}

TEST_F(LifecycleTest, SceneFileFaultsAreLoggedAndSkipped) {
    h.WriteAsset("scenes/Bad.json", R"({"objects":[
        {"name":"a","components":[{"type":"No.Such"},{"type":"Test.Probe","fields":{"label":5,"other":{"ref":"missing"}}}]},
        {"name":"b","position":"nowhere"}]})");
    // The count is a running total, so only the difference belongs to this load.
    int before = Log::ErrorCount();
    // Loads inside the call, with no step needed.
    Scene* s = SceneManager::LoadSceneNow("Bad");
    ASSERT_NE(s, nullptr);
    // Both objects exist in spite of their faults: a bad part is dropped and the rest is kept.
    EXPECT_EQ(s->rootCount(), 2);
    EXPECT_EQ(Log::ErrorCount() - before, 4);  // unknown type, label, reference, position
    // The probe stays although two of its fields could not be read.
    EXPECT_NE(GameObject::Find("a")->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(SceneManager::LoadSceneNow("Missing"), nullptr);
    // The text ends in the middle of an object. A file that does not parse gives no scene at all,
    // unlike one with single bad entries.
    h.WriteAsset("scenes/Torn.json", R"({"objects":[{"name":)");
    EXPECT_EQ(SceneManager::LoadSceneNow("Torn"), nullptr);
}

TEST_F(LifecycleTest, ReferencesResolveAndInstantiateRemapsInsideTheCopy) {
    // The "peer" reference names just the object; the field's type picks the component on it.
    // "spot" names its component outright.
    h.WriteAsset("templates/Pair.json", R"({"object":{"name":"pair","components":[
        {"type":"Test.Probe","fields":{"label":"root","other":{"ref":"pair/kid"},"peer":{"ref":"pair/kid"},
                      "spot":{"ref":"pair","component":"Engine.Transform"}}}],
        "children":[{"name":"kid","position":[1,2,0],"components":[{"type":"Test.Probe","fields":{"label":"kid"}}]}]}})");
    // Made before the copy and not part of the template, to serve as a target that must not be
    // remapped.
    GameObject* outside = GameObject::Create("outside");
    GameObject* t = AssetDatabase::LoadTemplate("templates/Pair.json");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(events.empty());  // templates never wake
    auto* tp = t->GetComponent<Probe>();
    // References inside the file resolve although the child is listed after the components that
    // name it.
    ASSERT_TRUE(tp->other);
    EXPECT_EQ(tp->other->name(), "kid");
    ASSERT_TRUE(tp->peer);
    EXPECT_EQ(tp->spot.get(), t->transform());  // a type not made by name, found by name
    // Gives the template's child a reference that leads out of the template.
    tp->peer->other = Ref<GameObject>(outside);

    GameObject* copy = Instantiate(t);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "pair(Clone)");
    auto* cp = copy->GetComponent<Probe>();
    // Compared with the copy's own kid: a reference left on the template's kid would fail here.
    EXPECT_EQ(cp->other.get(), copy->transform()->Find("kid")->gameObject());
    EXPECT_EQ(cp->peer.get(), copy->transform()->Find("kid")->gameObject()->GetComponent<Probe>());
    EXPECT_EQ(cp->peer->other.get(), outside);  // outside the copy: unchanged
    // The copy's root is at the origin, so the child's world position equals the local one in the
    // file.
    EXPECT_EQ(copy->transform()->Find("kid")->position(), Vector3(1, 2, 0));
    // No step has run, so the frame is 0. Each object finishes Awake and OnEnable before the next
    // one starts, parent first.
    EXPECT_EQ(events,
              (std::vector<std::string>{"root.Awake@0", "root.OnEnable@0", "kid.Awake@0", "kid.OnEnable@0"}));
}

TEST(TransformTest, WorldPoseFollowsParents) {
    Testing::EngineHarness h;
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    a->transform()->setPosition({1, 0, 0});
    a->transform()->setRotation(90);
    b->transform()->SetParent(a->transform(), false);
    // The parent's quarter turn takes the local (1, 0) to (0, 1); adding the parent's position (1,
    // 0) gives (1, 1).
    b->transform()->setLocalPosition({1, 0, 0});
    EXPECT_NEAR(b->transform()->position().x, 1, 1e-5);
    EXPECT_NEAR(b->transform()->position().y, 1, 1e-5);
    EXPECT_NEAR(b->transform()->rotation(), 90, 1e-5);
    // Detaching with true keeps the world pose, so position and rotation read as before.
    b->transform()->SetParent(nullptr, true);
    EXPECT_NEAR(b->transform()->position().y, 1, 1e-5);
    EXPECT_NEAR(b->transform()->rotation(), 90, 1e-5);
    // The inverse takes off the position first, (1, 3) to (0, 3), then turns back by 90 degrees,
    // which gives (3, 0).
    Vector3 local = a->transform()->InverseTransformPoint({1, 3, 0});
    EXPECT_NEAR(local.x, 3, 1e-5);
    EXPECT_NEAR(local.y, 0, 1e-5);
}

TEST(TypeTest, FullNamesAndBaseLookup) {
    Testing::EngineHarness h;
    EXPECT_EQ(Probe::StaticType().fullName, "Test.Probe");
    EXPECT_EQ(Probe::StaticType().Name(), "Probe");
    EXPECT_TRUE(Probe::StaticType().IsSubclassOf(Behaviour::StaticType()));
    // Guards the dereference of the lookup result below.
    ASSERT_NE(TypeRegistry::Find("Test.Probe"), nullptr);
    GameObject* go = GameObject::Create();
    Component* c = go->AddComponent(*TypeRegistry::Find("Test.Probe"));
    // Asking for a base type finds the derived component, by template and by type info alike.
    EXPECT_EQ(go->GetComponent<Behaviour>(), c);
    EXPECT_EQ(go->GetComponent(Behaviour::StaticType()), c);
    EXPECT_EQ(go->AddComponent(Object::StaticType()), nullptr);     // not a component
    EXPECT_EQ(go->AddComponent(Transform::StaticType()), nullptr);  // one per object
}

namespace Engine {
namespace {

// Overrides no hook at all, so it has no reason to be visited each frame.
class Quiet : public Behaviour {
    ENGINE_TYPE(Quiet, Behaviour, "Test.Quiet")
};
// Adds a hook to a base without one, so the flag has to be worked out per type, not inherited from
// Quiet.
class Ticker : public Quiet {
    ENGINE_TYPE(Ticker, Quiet, "Test.Ticker")
public:
    void LateUpdate() override { ++ticks; }
    int ticks = 0;
};
// Overrides no update hook and counts as running each frame through WantsGUI alone.
class Drawer : public Behaviour {
    ENGINE_TYPE(Drawer, Behaviour, "Test.Drawer")
public:
    bool WantsGUI() const override { return true; }
};

// Only behaviours that override a per-frame hook join the frame's lists; a subclass that adds one
// does, and so does one that draws.
TEST_F(LifecycleTest, BehavioursWithoutFrameHooksStayOutOfTheFrameLists) {
    EXPECT_FALSE(Quiet::StaticType().runsEachFrame);
    EXPECT_TRUE(Ticker::StaticType().runsEachFrame);
    EXPECT_TRUE(Drawer::StaticType().runsEachFrame);
    EXPECT_TRUE(Probe::StaticType().runsEachFrame);
    GameObject* go = GameObject::Create("q");
    go->AddComponent<Quiet>();
    auto* t = go->AddComponent<Ticker>();
    // Taken after both components were added but before any frame, so joining the list during the
    // steps shows up as a difference.
    const size_t before = World::UpdateListSize();
    h.Step(3);
    // The one new entry is the Ticker; the Quiet beside it is left out.
    EXPECT_EQ(World::UpdateListSize(), before + 1);
    EXPECT_GT(t->ticks, 0);
}

}  // namespace
}  // namespace Engine

namespace {
// Throws on every update, first a standard exception and then a plain int, to reach both ways of
// reporting.
class Thrower : public Behaviour {
    ENGINE_TYPE(Thrower, Behaviour, "Test.Thrower")
public:
    int updates = 0;
    void Update() override {
        ++updates;
        // The message of a std::exception ends up in the log line; the int thrown later has no
        // text to add.
        if (updates == 1) throw std::runtime_error("first");
        throw 7;  // not a std::exception
    }
};
}  // namespace

// A callback that throws, whatever it throws, is logged; the frame and the other callbacks go on.
TEST_F(LifecycleTest, CallbackExceptionsAreLoggedAndTheFrameGoesOn) {
    std::vector<std::string> errors;
    const int listener = Log::AddListener([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    auto* thrower = GameObject::Create("t")->AddComponent<Thrower>();
    // A healthy behaviour beside the failing one, to show that its updates are not lost.
    auto* probe = GameObject::Create("p")->AddComponent<Probe>();
    int hookRuns = 0;
    Runtime::AddFrameHook(FramePhase::Update, [&] {
        // Throws in frame 2 only, so the same hook must run again in frame 3.
        if (++hookRuns == 2) throw 'x';
    });
    h.Step(3);
    Log::RemoveListener(listener);
    // A behaviour that threw stays in the update list and is called again in the next frame.
    EXPECT_EQ(thrower->updates, 3);
    EXPECT_EQ(probe->updates, 3);
    EXPECT_EQ(hookRuns, 3);
    // In order: frame 1 the standard exception; frame 2 the int, then the hook; frame 3 the int
    // again.
    EXPECT_EQ(errors, (std::vector<std::string>{"Update of Test.Thrower on 't' threw: first",
                                                "Update of Test.Thrower on 't' threw", "frame hook threw",
                                                "Update of Test.Thrower on 't' threw"}));
}

namespace Engine {
namespace {

// A component that outlives many subscriptions keeps a binding only for those still running, and
// still ends those when it goes.
TEST_F(LifecycleTest, FinishedSubscriptionsDoNotStayBoundToALongLivedComponent) {
    GameObject* go = GameObject::Create("persistent");
    Transform* owner = go->transform();
    int values = 0;
    for (int i = 0; i < 10000; ++i) {
        // Each subject lives for a single pass and completes, so its subscription is finished
        // before the next one is bound.
        Rx::Subject<int> once;
        Rx::AddTo(once.AsObservable().Subscribe([&](int) { ++values; }), owner);
        once.OnNext(1);
        once.OnCompleted();
    }
    EXPECT_EQ(values, 10000);
    // Sweeps start at 16 bindings, and when all are finished the threshold stays at 16. The limit
    // of 32 leaves some room while still ruling out one binding per subscription.
    EXPECT_LE(owner->LifetimeBindingCount(), 32u);
    Rx::Subject<int> running;
    int runningValues = 0;
    Rx::AddTo(running.AsObservable().Subscribe([&](int) { ++runningValues; }), owner);
    // A hundred more bindings pass the sweep threshold, so the running subscription has to survive
    // sweeps that go over it.
    for (int i = 0; i < 100; ++i) Rx::AddTo(Rx::Subject<int>().AsObservable().Subscribe([](int) {}), owner);
    running.OnNext(1);
    Object::DestroyImmediate(go);
    // Sent after the owner is gone: the count stays at 1 because the destructor ended the
    // subscription.
    running.OnNext(2);
    EXPECT_EQ(runningValues, 1);
}

}  // namespace
}  // namespace Engine
