/*
 * Each test here packs small items into bundle bytes in memory, loads them through AssetBundle and
 * checks the objects, log errors and references that come out. Prize and Marker exist so the JSON
 * texts have references to follow, while MakeBundle, Png and Wav produce the contents. The fixture
 * holds an EngineHarness, whose Step() runs a frame; asynchronous work is checked only after such
 * a step. Loaded bundles are engine-owned, so the tests hold plain pointers and use a Ref where
 * they need to see an object go away.
 */
#include "engine/bundle/AssetBundle.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/base/Log.h"
#include "engine/bundle/TextAsset.h"
#include "engine/core/SceneManager.h"
#include "engine/core/ScriptableObject.h"
#include "engine/core/Serialize.h"
#include "engine/render/Texture2D.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

namespace {

// Data asset with a number to recognise it by and two references, so a bundle's JSON can chain one
// asset to another. The weight stays 0 unless the text sets it.
class Prize : public ScriptableObject {
    ENGINE_TYPE(Prize, ScriptableObject, "Test.Prize")
public:
    int weight = 0;
    Ref<GameObject> look;
    Ref<Prize> next;
    void Serialize(Archive& ar) override {
        ar.Field("weight", weight);
        ar.Field("look", look);
        ar.Field("next", next);
    }
};
// The JSON texts name this class by its string "Test.Prize", so the type must be registered for a
// load to build it.
ENGINE_REGISTER_TYPE(Prize)

class Marker : public Behaviour {
    ENGINE_TYPE(Marker, Behaviour, "Test.Marker")
public:
    Ref<Prize> prize;
    void Serialize(Archive& ar) override {
        // The base call comes first, so whatever Behaviour serializes itself is kept alongside the
        // prize.
        Behaviour::Serialize(ar);
        ar.Field("prize", prize);
    }
};
ENGINE_REGISTER_TYPE(Marker)

struct Item {
    AssetKind kind;
    std::string path;
    std::string bytes;
};

// Returns the bytes of a finished bundle holding the items in the given order. A refused item
// marks the test as failed with the writer's reason, but the loop goes on and the bytes are still
// returned.
std::string MakeBundle(const std::string& name, const std::vector<Item>& items) {
    BundleWriter w(name);
    std::string error;
    for (const Item& i : items) EXPECT_TRUE(w.Add(i.kind, i.path, i.bytes, error)) << error;
    return w.Finish();
}

std::string Png() {
    // Width and height differ, so a load that swapped them would fail the 3 and 2 checks.
    Texture2D t(3, 2);
    t.Fill({255, 0, 0, 255});
    const std::vector<uint8_t> bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

std::string Wav() {
    // Four PCM values in one channel give the clip length of 4 that the test expects.
    auto bytes = Testing::MakeWav(1, 1, 8000, 16, Testing::Pcm16({0, 1000, -1000, 0}));
    return std::string(bytes.begin(), bytes.end());
}

class AssetBundleTest : public ::testing::Test {
protected:
    Testing::EngineHarness h;
    // Members are initialised in declaration order, so this must stay below the harness: errors
    // logged while the harness starts are then already in the baseline and NewErrors() leaves them
    // out.
    int errorsBefore = Log::ErrorCount();
    int NewErrors() const { return Log::ErrorCount() - errorsBefore; }
};

}  // namespace

TEST_F(AssetBundleTest, LoadsEveryKindOnceAndByAnyOfItsNames) {
    AssetBundle* b = AssetBundle::LoadFromMemory(MakeBundle(
        "chara/face",
        {
            {AssetKind::DataAsset, "data/Gold.json", R"({"type": "Test.Prize", "fields": {"weight": 7}})"},
            {AssetKind::Template, "templates/Face.json",
             R"({"object": {"name": "Face", "components": [{"type": "Test.Marker", "fields": {"prize": {"asset": "data/Gold.json"}}}]}})"},
            {AssetKind::Audio, "sounds/Ding.wav", Wav()},
            {AssetKind::Image, "images/Icon.png", Png()},
            {AssetKind::Image, "images/Broken.png", "\x89PNG but not really"},
            {AssetKind::Text, "notes/Readme.txt", "hello"},
            {AssetKind::Scene, "scenes/Room.json", R"({"objects": []})"},
        }));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->bundleName(), "chara/face");
    EXPECT_EQ(AssetBundle::FindLoaded("chara/face"), b);

    // The upper-case name without folder or extension matches data/Gold.json, as do the two
    // spellings below; all three must give the same pointer, not equal copies.
    auto* gold = b->LoadAsset<Prize>("GOLD");
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->weight, 7);
    // The JSON gives no name, so this one comes from the file name, in the case it was stored with
    // and not the case asked for.
    EXPECT_EQ(gold->name(), "Gold");
    EXPECT_EQ(b->LoadAsset("data/gold.json"), gold);
    EXPECT_EQ(b->LoadAsset("data/Gold"), gold);

    auto* face = b->LoadAsset<GameObject>("face");
    ASSERT_TRUE(face);
    // Asking for a component type finds the template's GameObject first and then takes the
    // component from it.
    EXPECT_EQ(b->LoadAsset<Marker>("face"), face->GetComponent<Marker>());
    EXPECT_EQ(face->GetComponent<Marker>()->prize.get(), gold)
        << "a reference inside the bundle resolves there";

    auto* ding = b->LoadAsset<AudioClip>("ding");
    ASSERT_TRUE(ding);
    EXPECT_EQ(ding->samples(), 4);
    auto* icon = b->LoadAsset<Texture2D>("icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 3);
    EXPECT_EQ(icon->height(), 2);
    EXPECT_EQ(icon->UploadCount(), 0) << "nothing drawn, nothing uploaded";
    EXPECT_EQ(b->LoadAsset<TextAsset>("readme")->text(), "hello");
    // Checked before the broken picture is touched, so the single error counted after it can only
    // come from that picture.
    EXPECT_EQ(NewErrors(), 0);
    EXPECT_FALSE(b->LoadAsset("broken"));
    EXPECT_EQ(NewErrors(), 1);

    EXPECT_FALSE(b->LoadAsset("room")) << "a scene is not an asset";
    EXPECT_FALSE(b->LoadAsset("missing"));
    // The asset itself loads; the cast from Prize to AudioClip is what gives null.
    EXPECT_FALSE(b->LoadAsset<AudioClip>("gold")) << "wrong type";
    EXPECT_EQ(b->LoadAllAssets().size(), 5u) << "all but the scene and the broken picture";
    EXPECT_EQ(b->GetAllScenePaths(), std::vector<std::string>{"scenes/Room.json"});
    // Seven items less the scene leaves six names. The broken picture is still listed, although it
    // is left out of the five loaded objects.
    EXPECT_EQ(b->GetAllAssetNames().size(), 6u);
}

TEST_F(AssetBundleTest, ReferencesResolveInTheBundleThenLoadedBundlesThenAssets) {
    h.WriteAsset("data/Base.json", R"({"type": "Test.Prize", "fields": {"weight": 1}})");
    // The same path exists in the assets folder and in both bundles with weights 100, 20 and 30,
    // so the weight read back tells which copy was picked.
    h.WriteAsset("data/Shadowed.json", R"({"type": "Test.Prize", "fields": {"weight": 100}})");
    AssetBundle* common = AssetBundle::LoadFromMemory(MakeBundle(
        "common",
        {
            {AssetKind::DataAsset, "data/Shared.json",
             R"({"type": "Test.Prize", "fields": {"weight": 2, "next": {"asset": "data/Base.json"}}})"},
            {AssetKind::DataAsset, "data/Shadowed.json",
             R"({"type": "Test.Prize", "fields": {"weight": 20}})"},
        }));
    AssetBundle* stage = AssetBundle::LoadFromMemory(MakeBundle(
        "stage",
        {
            {AssetKind::DataAsset, "data/Own.json",
             R"({"type": "Test.Prize", "fields": {"weight": 3, "next": {"asset": "data/Shared.json"}}})"},
            {AssetKind::DataAsset, "data/Shadowed.json",
             R"({"type": "Test.Prize", "fields": {"weight": 30, "next": {"asset": "data/Shadowed.json"}}})"},
        }));
    ASSERT_TRUE(common && stage);
    auto* own = stage->LoadAsset<Prize>("own");
    // Follows a chain across three places: Own in "stage" points to Shared, found only in
    // "common", which points to Base, found only in the assets folder.
    ASSERT_TRUE(own && own->next);
    EXPECT_EQ(own->next->weight, 2) << "from the other loaded bundle";
    ASSERT_TRUE(own->next->next);
    EXPECT_EQ(own->next->next->weight, 1) << "from the assets folder";
    auto* shadowedInCommon = common->LoadAsset<Prize>("shadowed");
    EXPECT_EQ(shadowedInCommon->weight, 20);

    // A plain load of the game never looks into bundles.
    auto* plain = AssetDatabase::Load<Prize>("data/Shadowed.json");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->weight, 100);
}

TEST_F(AssetBundleTest, SelfReferenceIsAnErrorNotARecursion) {
    AssetBundle* b = AssetBundle::LoadFromMemory(
        MakeBundle("loop", {
                               {AssetKind::DataAsset, "data/A.json",
                                R"({"type": "Test.Prize", "fields": {"next": {"asset": "data/B.json"}}})"},
                               {AssetKind::DataAsset, "data/B.json",
                                R"({"type": "Test.Prize", "fields": {"next": {"asset": "data/A.json"}}})"},
                               {AssetKind::Template, "t/T.json",
                                R"({"object": {"name": "T", "children": [{"template": "t/T.json"}]}})"},
                           }));
    ASSERT_TRUE(b);
    // A refers to B and B back to A, and the template contains itself. Both loads must still
    // return an object; the cycle shows up only as logged errors, whose exact number is left open.
    EXPECT_TRUE(b->LoadAsset("a"));
    EXPECT_TRUE(b->LoadAsset("t"));
    EXPECT_GT(NewErrors(), 0);
}

TEST_F(AssetBundleTest, ScenesLoadByNameThroughTheSceneManager) {
    AssetBundle* b = AssetBundle::LoadFromMemory(
        MakeBundle("scenes/examples/mvrp",
                   {
                       {AssetKind::Template, "templates/Lamp.json", R"({"object": {"name": "Lamp"}})"},
                       {AssetKind::Scene, "scenes/Mvrp.json",
                        R"({"objects": [{"name": "Root"}, {"template": "templates/Lamp.json"}]})"},
                   }));
    ASSERT_TRUE(b);
    // The scene is asked for by its file name without extension; the bundle's own name plays no
    // part.
    auto op = SceneManager::LoadSceneAsync("Mvrp", LoadSceneMode::Additive);
    h.Step();
    ASSERT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Failed());
    Scene* scene = SceneManager::GetSceneByName("Mvrp");
    ASSERT_TRUE(scene);
    // One root is written out in the scene and the other comes from the Lamp template in the same
    // bundle.
    EXPECT_EQ(scene->GetRootGameObjects().size(), 2u);
    EXPECT_EQ(NewErrors(), 0);
}

TEST_F(AssetBundleTest, UnloadWithObjectsDestroysThemWithoutKeepsThem) {
    const std::string bytes = MakeBundle(
        "b",
        {
            {AssetKind::DataAsset, "data/Gold.json", R"({"type": "Test.Prize", "fields": {"weight": 7}})"},
            {AssetKind::Template, "templates/Face.json", R"({"object": {"name": "Face"}})"},
        });
    AssetBundle* b = AssetBundle::LoadFromMemory(bytes);
    Ref<Prize> gold(b->LoadAsset<Prize>("gold"));
    Ref<GameObject> face(b->LoadAsset<GameObject>("face"));
    // After Unload the raw pointer b dangles, so only this Ref can show that the bundle is gone.
    Ref<AssetBundle> bundle(b);
    b->Unload(false);
    EXPECT_FALSE(bundle);
    EXPECT_TRUE(gold && face) << "objects stay after Unload(false)";
    EXPECT_EQ(gold->weight, 7);

    // Loaded again: new objects, and Unload(true) takes them with it.
    b = AssetBundle::LoadFromMemory(bytes);
    // Loading the same bytes succeeds because the unload freed the name "b"; with the first bundle
    // still loaded it would be refused.
    ASSERT_TRUE(b);
    Ref<Prize> gold2(b->LoadAsset<Prize>("gold"));
    Ref<GameObject> face2(b->LoadAsset<GameObject>("face"));
    EXPECT_NE(gold2.get(), gold.get());
    b->Unload(true);
    EXPECT_FALSE(gold2 || face2);
    // Unload(true) destroys only what the second load built; the first gold, left behind by
    // Unload(false), is untouched.
    EXPECT_TRUE(gold);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, RefusesASecondBundleOfTheSameNameAndBadFiles) {
    const std::string bytes = MakeBundle("same", {{AssetKind::Text, "a.txt", "a"}});
    ASSERT_TRUE(AssetBundle::LoadFromMemory(bytes));
    std::string error;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes, &error));
    // One error string serves all three refusals, so each check looks for words particular to its
    // own failure.
    EXPECT_NE(error.find("another bundle of that name is loaded"), std::string::npos) << error;
    EXPECT_FALSE(AssetBundle::LoadFromMemory("garbage that is long enough", &error));
    EXPECT_NE(error.find("wrong magic"), std::string::npos) << error;
    EXPECT_FALSE(AssetBundle::LoadFromFile(h.TempDir() + "/missing.bundle", &error));
    EXPECT_NE(error.find("missing.bundle"), std::string::npos) << error;
    // The refused loads neither replace nor remove the bundle loaded first.
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
}

TEST_F(AssetBundleTest, AsyncLoadsFinishInTheNextFrame) {
    auto create = AssetBundle::LoadFromMemoryAsync(MakeBundle("async", {
                                                                           {AssetKind::Text, "a.txt", "a"},
                                                                           {AssetKind::Text, "b.txt", "b"},
                                                                       }));
    EXPECT_FALSE(create->IsDone());
    EXPECT_FALSE(AssetBundle::FindLoaded("async"));
    bool called = false;
    // The callback writes to a local by reference, which works because the step that runs it
    // happens while the test is still in scope.
    create->OnCompleted([&] { called = true; });
    h.Step();
    ASSERT_TRUE(create->IsDone() && called);
    AssetBundle* b = create->assetBundle();
    ASSERT_TRUE(b);

    auto one = b->LoadAssetAsync("b");
    auto all = b->LoadAllAssetsAsync();
    auto gone = b->LoadAssetAsync("nothing");
    EXPECT_FALSE(one->IsDone());
    h.Step();
    // One step completes all three requests, including the one for a name that does not exist: a
    // failure also counts as done, with a null asset and a reason in Error().
    ASSERT_TRUE(one->IsDone() && all->IsDone() && gone->IsDone());
    EXPECT_EQ(dynamic_cast<TextAsset*>(one->asset())->text(), "b");
    EXPECT_EQ(all->allAssets().size(), 2u);
    EXPECT_FALSE(gone->asset());
    EXPECT_FALSE(gone->Error().empty());

    auto late = b->LoadAssetAsync("a");
    // The unload falls between the request and the step that runs it. The request holds the bundle
    // as a Ref, so it still completes, with an error in place of an asset.
    b->Unload(true);
    h.Step();
    EXPECT_TRUE(late->IsDone());
    EXPECT_FALSE(late->asset());
    EXPECT_EQ(late->Error(), "the bundle was unloaded");

    auto bad = AssetBundle::LoadFromFileAsync(h.TempDir() + "/none");
    // A missing file is reported through the finished request, not by the call that made it.
    h.Step();
    EXPECT_TRUE(bad->IsDone());
    EXPECT_FALSE(bad->assetBundle());
    EXPECT_FALSE(bad->Error().empty());
}
