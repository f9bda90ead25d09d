/*
 * Runs the leaf resource loaders against real bundles: a loopback server serves a temporary
 * folder, and other sources are a bundle opened from memory and JSON assets in the resources
 * folder. A test subscribes through Watch, steps the engine with Run where the answer needs
 * frames, then reads the Got record. Hold counts come from AssetLoader's records and the loaded
 * state from the engine itself, so a count that drops to zero can be checked against a bundle that
 * is really gone. Tests that load through AssetLoader must call Init first; TearDown releases it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/base/Log.h"
#include "engine/bundle/BundleCache.h"
#include "engine/bundle/TextAsset.h"
#include "engine/core/ScriptableObject.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Application.h"
#include "engine/web/WebRequest.h"
#include "lib/assetbundle/BundleTestTree.h"
#include "lib/assetbundle/ResourceLoader.h"
#include "tests/support/EngineHarness.h"

using namespace Zelk::AssetBundle;
using namespace Zelk::AssetBundle::Testing;
using Engine::TextAsset;
namespace fs = std::filesystem;

namespace Zelk::Tests {
// A data asset of the resources folder.
class Note : public Engine::ScriptableObject {
    ENGINE_TYPE(Note, Engine::ScriptableObject, "Zelk.Tests.Note")
public:
    std::string text;
    void Serialize(Engine::Archive& ar) override { ar.Field("text", text); }
};
// The test's JSON asset names its type by the string "Zelk.Tests.Note", so the type has to be
// known to the engine under that name.
ENGINE_REGISTER_TYPE(Note)
}  // namespace Zelk::Tests

namespace {

// What one subscription has delivered so far. A stream that completes without an item or an error
// leaves Done() false, and Run then stops at its frame limit.
template <typename V>
struct Got {
    // Set even when the item is a null handle, so tests look at both `value` and `*value`.
    std::optional<V> value;
    // Stays empty when the failure is not an AssetBundleException; `failed` covers every kind.
    std::optional<ErrorType> error;
    bool failed = false;
    bool Done() const { return value || failed; }
};
// The callbacks share ownership of the record, so it outlives the caller's pointer if the answer
// comes late. A stream that answers during Subscribe gives a record that is already done on
// return.
template <typename V>
std::shared_ptr<Got<V>> Watch(const Engine::Rx::Observable<V>& stream) {
    auto got = std::make_shared<Got<V>>();
    stream.Subscribe([got](const V& v) { got->value = v; },
                     [got](std::exception_ptr e) {
                         got->failed = true;
                         // Rethrowing is how the type behind an exception_ptr is reached; the
                         // catch-all keeps other types from escaping the callback.
                         try {
                             std::rethrow_exception(e);
                         } catch (const AssetBundleException& x) {
                             got->error = x.GetErrorType();
                         } catch (...) {
                         }
                     });
    return got;
}

class LeafLoaderTest : public ::testing::Test {
protected:
    // Declared first because `www` is built from its TempDir(), and members are initialised in
    // declaration order.
    Engine::Testing::EngineHarness h;
    Engine::Testing::LoopbackServer server;
    fs::path www = fs::path(h.TempDir()) / "www";
    fs::path linux = www / "AssetBundles/1/Linux";

    void SetUp() override {
        ServeFolder(server, www);
        // Started before the configuration is written, since that carries the server's base URL.
        ASSERT_TRUE(server.Start());
        h.WriteAsset("resources/Zelk.Basic.Config.json",
                     R"({"type":"Zelk.BasicConfig","fields":{"isDebugMode":false}})");
        h.WriteAsset("resources/Zelk.AssetBundle.Config.json", ConfigJson(server.BaseUrl(), 10));
        Engine::BundleCache::SetRoot((fs::path(h.TempDir()) / "cache").string());
        // "ui/icons/star" is a bundle of its own, while "ui/icons" holds an asset called star.
        // Their texts differ ("the star bundle", "a star"), so a test can tell which one it got.
        // The third field is the text of the asset named after the bundle's last part, such as
        // "icons".
        WriteTree(linux, {{"ui/icons", {}, "all icons", {{"star.txt", "a star"}, {"moon.txt", "a moon"}}},
                          {"ui/icons/star", {}, "the star bundle"}});
    }
    void TearDown() override {
        AssetLoader::Release();
        // Objects whose destruction was requested go at the end of a frame, so one more frame runs
        // after the release.
        h.Step();
        server.Stop();
        Engine::BundleCache::SetRoot("");
    }
    // The condition is tested before each frame, so one already met costs no frame, and again at
    // the end, so one met in the last frame still counts.
    template <typename P>
    bool Run(P pred, int frames = 1200) {
        for (int i = 0; i < frames && !pred(); ++i) {
            Engine::Web::WebRequest::WaitForActivity(10);
            h.Step();
        }
        return pred();
    }
    void Init() {
        bool done = false;
        AssetLoader::Initialize([&] { done = true; }, [&](const AssetBundleException&) { done = true; });
        ASSERT_TRUE(Run([&] { return done; }));
    }
    // Gives 0 for a missing list and a missing record as well as for a record without holds.
    int32_t CountOf(const std::string& name) const {
        if (auto* list = AssetLoader::CachedAssetList())
            for (const auto& r : *list)
                if (r->AssetBundleName() == name) return r->ReferenceCount();
        return 0;
    }
    // Takes the bundle's own name without the file extension: "ui/icons" for ui/icons.bundle.
    bool Loaded(const std::string& name) const { return Engine::AssetBundle::FindLoaded(name) != nullptr; }
};

TEST_F(LeafLoaderTest, AssetLoaderHandlesGiveBackExactlyTheHoldsTheyTook) {
    Init();
    // Someone else holds the bundle.
    auto other = Watch(AssetLoader::LoadAsObservable<TextAsset>("ui/icons", "star", false));
    ASSERT_TRUE(Run([&] { return other->Done(); }));
    ASSERT_EQ(CountOf("ui/icons"), 1);

    auto loader = ResourceLoader::CreateFromAssetLoader<TextAsset>("ui/icons");
    auto many = Watch(loader->LoadAsync(std::vector<std::string>{"star", "nothere", "moon"}));
    ASSERT_TRUE(Run([&] { return many->Done(); }));
    ASSERT_TRUE(many->value);
    const auto& handles = *many->value;
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles[0]->Value()->text(), "a star");
    // A missing name leaves null at its index and the load still succeeds, because other names
    // were found.
    EXPECT_EQ(handles[1], nullptr);
    EXPECT_EQ(handles[2]->Value()->text(), "a moon");
    EXPECT_EQ(CountOf("ui/icons"), 2) << "one hold for the whole multi-name load";
    // The two handles share one hold, so the count stays 2 here and falls to 1 with the last of
    // them.
    handles[0]->Dispose();
    EXPECT_EQ(CountOf("ui/icons"), 2);
    handles[2]->Dispose();
    EXPECT_EQ(CountOf("ui/icons"), 1) << "the other holder's hold stays";
    EXPECT_TRUE(Loaded("ui/icons"));

    auto one = Watch(loader->LoadAsync(std::string("moon")));
    ASSERT_TRUE(Run([&] { return one->Done(); }));
    // A Ref does not keep its object alive; it turns false once the object is destroyed, which
    // makes the unload visible below.
    Engine::Ref<TextAsset> moon = (*one->value)->Value();
    EXPECT_EQ(CountOf("ui/icons"), 2);
    // Takes the count from 2 to 1, so the handle's Dispose gives back the last hold and the bundle
    // goes.
    AssetLoader::UnloadAsset("ui/icons");  // the other holder lets go
    (*one->value)->Dispose();
    EXPECT_FALSE(Loaded("ui/icons"));
    EXPECT_FALSE(moon) << "unloadFlag: the loaded objects went with the bundle";

    // A name the bundle lacks fails and keeps no hold.
    auto missing = Watch(loader->LoadAsync(std::string("nothere")));
    ASSERT_TRUE(Run([&] { return missing->Done(); }));
    EXPECT_EQ(missing->error, ErrorType::Null);
    auto none = Watch(loader->LoadAsync(std::vector<std::string>{"nothere"}));
    ASSERT_TRUE(Run([&] { return none->Done(); }));
    // With no name found the whole load fails, instead of delivering a list of nulls.
    EXPECT_TRUE(none->failed);
    EXPECT_EQ(CountOf("ui/icons"), 0);
    EXPECT_FALSE(Loaded("ui/icons"));

    // Null although the bundle does contain star: the synchronous load does not fetch the bundle.
    EXPECT_EQ(loader->Load("star"), nullptr);
}

TEST_F(LeafLoaderTest, SingleAssetBundlesUnderARootFolder) {
    Init();
    auto loader = std::make_shared<ResourceLoaderFromSingleAsset<TextAsset>>("ui/");
    // The root's trailing slash and the name's leading slash merge into one.
    EXPECT_EQ(loader->BundleName("/icons/star"), "ui/icons/star");
    auto counted = ResourceLoader::ToRefCountLoader(loader);
    auto got = Watch(counted->LoadAsync("/icons/star"));
    ASSERT_TRUE(Run([&] { return got->Done(); }));
    ASSERT_TRUE(got->value && *got->value);
    EXPECT_EQ((*got->value)->Value()->text(), "the star bundle");
    EXPECT_EQ(CountOf("ui/icons/star"), 1);
    EXPECT_TRUE(Loaded("ui/icons/star"));
    (*got->value)->Dispose();
    // This was the sole counted handle, so disposing it disposes the source's handle too, which
    // gives back the bundle hold.
    EXPECT_EQ(CountOf("ui/icons/star"), 0);
    EXPECT_FALSE(Loaded("ui/icons/star"));
    EXPECT_EQ(loader->Load("icons/star"), nullptr);
}

TEST_F(LeafLoaderTest, ResourcesDirLoaderUnloadsWhatItLoaded) {
    h.WriteAsset("resources/ui/hello.json", R"({"type": "Zelk.Tests.Note", "fields": {"text": "hi"}})");
    ResourcesDirLoader<Zelk::Tests::Note> loader("ui");
    auto got = Watch(loader.LoadAsync("hello"));
    EXPECT_FALSE(got->Done()) << "loads at a frame";
    ASSERT_TRUE(Run([&] { return got->Done(); }, 5));
    ASSERT_TRUE(got->value && *got->value);
    Engine::Ref<Zelk::Tests::Note> note = (*got->value)->Value();
    EXPECT_EQ(note->text, "hi");
    (*got->value)->Dispose();
    EXPECT_FALSE(note) << "unloaded";
    auto again = loader.Load("hello");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Value()->text, "hi") << "read anew";

    auto missing = Watch(loader.LoadAsync("absent"));
    ASSERT_TRUE(Run([&] { return missing->Done(); }, 5));
    ASSERT_TRUE(missing->value);
    // Here an absent asset is a null item, not an error as with the AssetLoader-backed loader.
    EXPECT_EQ(*missing->value, nullptr);
    // The file exists but holds a Note.
    EXPECT_EQ(ResourcesDirLoader<TextAsset>("ui").Load("hello"), nullptr) << "not of type T";
    // A path that climbs out of the root fails during Subscribe, before any frame is stepped.
    EXPECT_TRUE(Watch(loader.LoadAsync("../resources/ui/hello"))->failed);
    EXPECT_EQ(loader.Load("/hello"), nullptr);
    try {
        ResourcesDirLoader<TextAsset> none(std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const Zelk::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "rootDir");
    }
}

TEST_F(LeafLoaderTest, AnEngineBundleByAssetNameAndWholeBundlesByUrl) {
    std::string error;
    Engine::AssetBundle* bundle = Engine::AssetBundle::LoadFromMemory(
        BundleBytes({"local", {}, "local text", {{"extra.txt", "more"}}}), &error);
    ASSERT_TRUE(bundle) << error;
    ResourceLoaderFromAssetBundle<TextAsset> fromBundle(bundle);
    auto got = Watch(fromBundle.LoadAsync("extra"));
    ASSERT_TRUE(Run([&] { return got->Done(); }, 5));
    EXPECT_EQ((*got->value)->Value()->text(), "more");
    auto missing = Watch(fromBundle.LoadAsync("nothere"));
    ASSERT_TRUE(missing->value && *missing->value);
    // The handle itself exists and its value is null, unlike the null handle from
    // ResourcesDirLoader.
    EXPECT_EQ((*missing->value)->Value(), nullptr);
    EXPECT_EQ(fromBundle.Load("local")->Value()->text(), "local text");
    fromBundle.Load("local")->Dispose();
    EXPECT_TRUE(Loaded("local")) << "disposal does nothing";
    // Handles from this loader leave the bundle open, so the test unloads it, along with its
    // objects.
    bundle->Unload(true);

    ResourceLoaderAssetBundle byUrl(server.BaseUrl() + "/AssetBundles/1/Linux/");
    auto whole = Watch(byUrl.LoadAsync("ui/icons.bundle"));
    ASSERT_TRUE(Run([&] { return whole->Done(); }));
    ASSERT_TRUE(whole->value && *whole->value);
    Engine::Ref<TextAsset> star = (*whole->value)->Value()->LoadAsset<TextAsset>("star");
    EXPECT_TRUE(Loaded("ui/icons"));
    (*whole->value)->Dispose();
    EXPECT_FALSE(Loaded("ui/icons"));
    EXPECT_FALSE(star) << "unloaded with its objects";

    auto absent = Watch(byUrl.LoadAsync("ui/none.bundle"));
    ASSERT_TRUE(Run([&] { return absent->Done(); }));
    EXPECT_EQ(absent->error, ErrorType::Null);
    EXPECT_EQ(Watch(byUrl.LoadAsync("../../x.bundle"))->error, ErrorType::Null);
    // The synchronous call throws here, where other loaders in these tests return null.
    EXPECT_THROW(byUrl.Load("ui/icons.bundle"), NotSupportedException);
}

TEST_F(LeafLoaderTest, WholeBundlesByUrlAreCachedUnderVersionZero) {
    const std::string root = server.BaseUrl() + "/AssetBundles/1/Linux/";
    const std::string url = root + "ui/icons.bundle";
    ResourceLoaderAssetBundle byUrl(root);
    auto gets = [&] {
        int n = 0;
        for (const auto& r : server.Requests()) n += r.path.ends_with("/ui/icons.bundle");
        return n;
    };
    // Loads, reads and disposes, so the next call has to open the bundle again from the cache or
    // the server. The marker strings show in a failed check which stage went wrong.
    auto textOf = [&]() -> std::string {
        auto got = Watch(byUrl.LoadAsync("ui/icons.bundle"));
        if (!Run([&] { return got->Done(); }) || !got->value || !*got->value) return "<failed>";
        auto* t = (*got->value)->Value()->LoadAsset<TextAsset>("icons");
        // Copied before the Dispose, which destroys the text asset together with its bundle.
        const std::string text = t ? t->text() : "<none>";
        (*got->value)->Dispose();
        return text;
    };
    EXPECT_EQ(textOf(), "all icons");
    EXPECT_EQ(gets(), 1);
    ASSERT_EQ(Engine::BundleCache::CachedVersions(url).size(), 1u) << "stored under the hash of its bytes";

    // Version 0 never changes: the first copy is used whatever the server holds now.
    WriteTree(linux, {{"ui/icons", {}, "new icons"}});
    EXPECT_EQ(textOf(), "all icons");
    EXPECT_EQ(gets(), 1);

    // A damaged copy is dropped and the file fetched again.
    const auto version = Engine::BundleCache::CachedVersions(url).front();
    const std::string entry = Engine::BundleCache::EntryPath(url, version);
    // The overwrite keeps the length, so the damage shows in the content and not in the size.
    const auto size = fs::file_size(entry);
    { std::ofstream(entry, std::ios::binary | std::ios::trunc) << std::string(size, 'x'); }
    EXPECT_EQ(textOf(), "new icons");
    // A lower bound, as the exact number of fetches during recovery is left open; `after` below
    // fixes the count once the new copy is in use.
    EXPECT_GE(gets(), 2);
    EXPECT_EQ(textOf(), "new icons");
    const int after = gets();
    EXPECT_EQ(textOf(), "new icons");
    EXPECT_EQ(gets(), after) << "the new copy is the cached one now";

    // An error answer is not stored.
    auto absent = Watch(byUrl.LoadAsync("ui/none.bundle"));
    ASSERT_TRUE(Run([&] { return absent->Done(); }));
    EXPECT_EQ(absent->error, ErrorType::Null);
    // A stored error answer would be served again on later loads, since version 0 is not
    // refreshed.
    EXPECT_TRUE(Engine::BundleCache::CachedVersions(root + "ui/none.bundle").empty());
}

}  // namespace
