// The frame-phase rules of docs/FRAME.md, end to end through the frame loop.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/Addressables.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/RxBinding.h"
#include "engine/core/SceneManager.h"
#include "engine/core/ScriptableObject.h"
#include "engine/core/Serialize.h"
#include "engine/rx/FrameStreams.h"
#include "engine/tasks/Awaiters.h"
#include "engine/tasks/Task.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

namespace {
// Data asset used by the loading tests; the default speed of 3 differs from both files, so a value
// of 9 or 4 proves which file was read.
class Config : public ScriptableObject {
    ENGINE_TYPE(Config, ScriptableObject, "Test.Config")
public:
    int speed = 3;
    Ref<GameObject> prefab;
    // The field names here must match the keys in the JSON written by SetUp.
    void Serialize(Archive& ar) override {
        ar.Field("speed", speed);
        ar.Field("prefab", prefab);
    }
};
ENGINE_REGISTER_TYPE(Config)

std::vector<int64_t> fired;

class Subscriber : public Behaviour {
    ENGINE_TYPE(Subscriber, Behaviour, "Test.Subscriber")
public:
    int64_t startFrame = -1;
    void Start() override {
        startFrame = Time::frameCount();
        // Binding to this component ends the stream when the component is destroyed. The frame
        // number goes to a file-level vector, so the record can still be read after that.
        Rx::AddTo(Rx::EveryUpdate().Subscribe([](int64_t) { fired.push_back(Time::frameCount()); }), this);
    }
};
ENGINE_REGISTER_TYPE(Subscriber)

class FrameRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The vector outlives each test, so entries of an earlier one would spoil the exact
        // comparisons.
        fired.clear();
        h.WriteAsset("templates/Thing.json", R"({"object":{"name":"thing"}})");
        h.WriteAsset(
            "data/Config.json",
            R"({"type":"Test.Config","fields":{"speed":9,"prefab":{"template":"templates/Thing.json"}}})");
        // Same asset name as under data/ but another speed, which tells a Resources load from an
        // addressable one.
        h.WriteAsset("resources/Config.json", R"({"type":"Test.Config","fields":{"speed":4}})");
        // Two of the three entries are meant to fail for a Config: Cfg/Gone names a file that is
        // never written, and T/Thing names a template.
        h.WriteAsset(
            "addressables.json",
            R"({"Cfg/Main": "data/Config.json", "Cfg/Gone": "data/Missing.json", "T/Thing": "templates/Thing.json"})");
        h.WriteAsset("scenes/Ui.json", R"({"objects":[{"name":"ui"}]})");
    }
    Testing::EngineHarness h;
};
}  // namespace

TEST_F(FrameRulesTest, UpdateStreamSubscribedInStartFiresThatFrame) {
    // Moves the counter to frame 1, so the object is made between frames 1 and 2 and its Start
    // falls in frame 2.
    h.Step();
    GameObject* go = GameObject::Create("s");
    auto* s = go->AddComponent<Subscriber>();
    h.Step();
    ASSERT_EQ(s->startFrame, 2);
    EXPECT_EQ(fired, (std::vector<int64_t>{2}));
    h.Step();
    // Requested after frame 3, so frame 4 still fires before the object goes, and frame 5 adds
    // nothing.
    Object::Destroy(go);
    h.Step();  // the destroy lands at the end of this frame
    h.Step();
    EXPECT_EQ(fired, (std::vector<int64_t>{2, 3, 4}));  // the subscription ended with its owner
}

TEST_F(FrameRulesTest, AddressableLoadsCompleteAtAPumpNeverInsideTheCall) {
    auto handle = Addressables::LoadAssetAsync<Config>("Cfg/Main");
    bool called = false;
    handle.Completed([&](const auto&) { called = true; });
    // Nothing may complete before a step, even though the callback is already attached.
    EXPECT_FALSE(handle.IsDone());
    EXPECT_FALSE(called);
    h.Step();
    ASSERT_TRUE(handle.IsDone());
    EXPECT_TRUE(called);
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(handle.Result()->speed, 9);
    ASSERT_TRUE(handle.Result()->prefab);
    // The template reference inside the asset was resolved as part of the same load.
    EXPECT_EQ(handle.Result()->prefab->name(), "thing");

    // A second handle shares the asset; releasing both unloads it.
    auto again = Addressables::LoadAssetAsync<Config>("Cfg/Main");
    h.Step();
    EXPECT_EQ(again.Result(), handle.Result());
    EXPECT_EQ(Addressables::ReferenceCount("Cfg/Main"), 2);
    // A Ref reads null once its object is gone, so it shows the moment of unloading without
    // touching the asset itself.
    Ref<Config> ref(handle.Result());
    Addressables::Release(handle);
    // One handle is still held: the count went from 2 to 1, so the asset stays until the second
    // release.
    EXPECT_TRUE(ref);
    Addressables::Release(again);
    EXPECT_FALSE(ref);
}

TEST_F(FrameRulesTest, FailedLoadsCarryAMessage) {
    struct Case {
        const char* address;
        const char* expect;
    } cases[] = {
        {"Nope", "Invalid key"}, {"Cfg/Gone", "could not be loaded"}, {"T/Thing", "not a Test.Config"}};
    // The cases fail at different stages: no such address, an address whose file is absent, and a
    // file that loads as the wrong type.
    for (auto& c : cases) {
        auto handle = Addressables::LoadAssetAsync<Config>(c.address);
        // Failures too arrive at a pump, so a step is needed before the status can be read.
        h.Step();
        EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed) << c.address;
        EXPECT_EQ(handle.Result(), nullptr);
        EXPECT_NE(handle.OperationException().find(c.expect), std::string::npos)
            << handle.OperationException();
    }
    // Resources loads return at once, without a step, and a missing name gives null.
    EXPECT_EQ(Resources::Load<Config>("Config")->speed, 4);
    EXPECT_EQ(Resources::Load<Config>("NoSuchResource"), nullptr);
}

TEST_F(FrameRulesTest, AdditiveLoadsCanBeAwaited) {
    std::vector<std::string> steps;
    // The coroutine captures locals by reference, so they must live until the task has finished;
    // the steps below run it to its end.
    auto routine = [&]() -> Tasks::Task<> {
        steps.push_back("begin@" + std::to_string(Time::frameCount()));
        auto op = SceneManager::LoadSceneAsync("Ui", LoadSceneMode::Additive);
        co_await *op;
        steps.push_back("loaded@" + std::to_string(Time::frameCount()) + ":" +
                        (GameObject::Find("ui") ? "found" : "missing"));
    };
    h.Step();
    // The body runs up to its first co_await inside this call, which is why the first entry
    // carries frame 1.
    auto task = routine();
    // Frames 2, 3 and 4: the load lands at the end of 2, the routine resumes in 3, and one frame
    // is to spare.
    h.Step(3);
    EXPECT_TRUE(task.IsCompleted());
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], "begin@1");
    EXPECT_EQ(steps[1], "loaded@3:found");  // loaded at the end of frame 2, resumed at frame 3's pump
}

TEST_F(FrameRulesTest, EachAreaListsItsOwnAddressesBesideTheMainCatalog) {
    // Cfg/Extra is new, while Cfg/Main repeats an address of addressables.json with another path,
    // which makes the clash.
    h.WriteAsset("addressables/sounds.json",
                 R"({"Cfg/Extra": "data/Config.json", "Cfg/Main": "data/Other.json"})");
    // Cut off in the middle of an array, so it does not parse; the other catalogs must still be
    // read.
    h.WriteAsset("addressables/broken.json", "[1,");
    auto extra = Addressables::LoadAssetAsync<Config>("Cfg/Extra");
    auto main = Addressables::LoadAssetAsync<Config>("Cfg/Main");
    h.Step();
    ASSERT_EQ(extra.Status(), AsyncOperationStatus::Succeeded);
    // Speed 9 comes from data/Config.json, reached through the area's own listing.
    EXPECT_EQ(extra.Result()->speed, 9);
    // The first listing of an address wins; the clash is reported, the broken part skipped.
    EXPECT_EQ(main.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(Addressables::PathOf("Cfg/Main"), "data/Config.json");
}

namespace Engine {
namespace {

// A hook removed by an earlier hook of the same pass does not run (its owner may be gone); one
// added during the pass waits for the next frame.
TEST_F(FrameRulesTest, HooksRemovedDuringAPassDoNotRun) {
    h.Step();
    std::vector<std::string> ran;
    // Declared ahead of the first hook, which captures it by reference and reads it only when the
    // pass runs; by then it holds the real id.
    Runtime::HookId second = 0;
    Runtime::HookId first = Runtime::AddFrameHook(FramePhase::LateUpdate, [&] {
        ran.push_back("first");
        Runtime::RemoveFrameHook(second);
        Runtime::AddFrameHook(
            FramePhase::LateUpdate, [&] { ran.push_back("added"); }, 5);
    });
    second = Runtime::AddFrameHook(
        FramePhase::LateUpdate, [&] { ran.push_back("second"); }, 1);
    h.Step();
    // Neither the removed hook nor the one added during the pass ran in this frame.
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    // Without this the first hook would run again and add yet another one.
    Runtime::RemoveFrameHook(first);
    ran.clear();
    h.Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"added"}));
}

// Drawing only when asked: the frames the wanted-test names, a frame a request lands in before its
// render point, and the next frame for a request made after it; updates run on every frame.
TEST_F(FrameRulesTest, OnDemandRenderingDrawsOnlyTheFramesAskedFor) {
    std::vector<int64_t> drawn;
    int64_t updates = 0;
    Runtime::SetRendering(true, true);
    Runtime::AddFrameHook(FramePhase::Render, [&] { drawn.push_back(Time::frameCount()); });
    Runtime::AddFrameHook(FramePhase::Update, [&] {
        ++updates;
        // Update comes before the render point, so this request is met in frame 3 itself.
        if (Time::frameCount() == 3) Runtime::RequestRender();
    });
    Runtime::AddFrameHook(FramePhase::EndOfFrame, [&] {
        // The render point of frame 5 has passed by now, so the request carries over to frame 6.
        if (Time::frameCount() == 5) Runtime::RequestRender();
    });
    // Frame 8 is drawn without a request, through the test alone.
    Runtime::SetRenderWanted([] { return Time::frameCount() == 8; });
    h.Step(10);
    EXPECT_EQ(updates, 10);
    EXPECT_EQ(drawn, (std::vector<int64_t>{3, 6, 8}));
    EXPECT_EQ(Runtime::LastRenderedFrame(), 8);
    // Draws outside the loop: no step ran in between, so the frame counter still reads 10.
    Runtime::RenderNow();
    EXPECT_EQ(drawn.back(), 10);
    Runtime::SetRendering(false);
}

}  // namespace
}  // namespace Engine
