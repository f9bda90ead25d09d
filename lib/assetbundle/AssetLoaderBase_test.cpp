// The loader core over a back end with everything at hand: the manifest is the test's own table
// (also ones no file could hold) and each bundle arrives at once, so what is tested is the core.
#include "lib/assetbundle/AssetLoaderBase.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "engine/base/Trace.h"
#include "engine/bundle/BundleFormat.h"
#include "lib/assetbundle/AssetLoader.h"
#include "lib/assetbundle/BundleTestTree.h"
#include "lib/assetbundle/OptimizedAssetLoaderBase.h"
#include "tests/support/EngineHarness.h"

using namespace Zelk::AssetBundle;

namespace {

// Back end whose downloads each test steers by bundle name: a name in `failing` ends in NotFound,
// and other names get a small bundle built in memory. The core decides what is asked for and when;
// this class only notes the order and answers.
class MemoryLoader final : public BundleBackEnd<MemoryLoader> {
    ENGINE_TYPE(MemoryLoader, OptimizedAssetLoaderBase, "Test.MemoryLoader")

public:
    MemoryLoader() = default;
    // Handed to the loader by value when Initialize asks for the manifest, so a test must add its
    // bundles before Start(); entries added later do not reach the loader's own copy.
    CustomAssetBundleManifest table;
    // Looked up when an answer runs, not when the download is asked for.
    std::set<std::string> failing;
    // One entry per LoadBundle call, written before the answer, so failed downloads and repeated
    // ones show up too.
    std::vector<std::string> fetched;
    // When set, answers wait in `later` until the test sends them.
    bool answerLater = false;
    std::vector<std::function<void()>> later;

    using AssetLoaderBase::GetDependenciesBundleName;
    void LoadManifest(const std::string&, BundleCompletedDelegate, ErrorDelegate e) override {
        e(AssetBundleException(ErrorType::Null));
    }
    // Answers inside the call, which is why Start() can expect readiness without stepping a frame.
    void LoadCustomManifest(const std::string&, ManifestCompletedDelegate done, ErrorDelegate) override {
        done(table);
    }
    void LoadBundle(const RecordPtr& record, BundleCompletedDelegate done, ErrorDelegate error) override {
        // The lambda below copies the string, so an answer waiting in `later` keeps its name even
        // after the record was released.
        const std::string& name = record->AssetBundleName();
        fetched.push_back(name);
        auto answer = [this, name, done, error] {
            if (failing.count(name))
                error(AssetBundleException(ErrorType::NotFound));
            else
                done(Engine::AssetBundle::LoadFromMemory(Testing::BundleBytes({name})));
        };
        if (answerLater)
            later.push_back(answer);
        else
            answer();
    }
    // Takes a plain hold on the bundle through the protected Request, with no completion callback;
    // a refused request gives null.
    RecordPtr Hold(const std::string& name, ErrorDelegate error = {}, RetryHandlingDelegate retry = {}) {
        return Request(name, nullptr, std::move(error), std::move(retry));
    }
};

class AssetLoaderBaseTest : public ::testing::Test {
protected:
    Engine::Testing::EngineHarness h;
    MemoryLoader* loader = nullptr;

    void SetUp() override {
        h.WriteAsset("resources/Zelk.Basic.Config.json", R"({"type":"Zelk.BasicConfig","fields":{}})");
        h.WriteAsset("resources/Zelk.AssetBundle.Config.json", Testing::ConfigJson("http://127.0.0.1:1", 10));
        loader = MemoryLoader::CreateInstance();
    }
    // Asks for the live instance instead of using `loader`, which would dangle if a test had
    // already released it.
    void TearDown() override {
        if (MemoryLoader* l = MemoryLoader::Instance()) l->Release();
    }
    void Start() {
        bool ready = false;
        loader->Initialize([&] { ready = true; }, nullptr);
        ASSERT_TRUE(ready);
    }
    // Steps frames until nothing is left to load. Bundles download one at a time, so a test with
    // many of them has to pass a larger frame allowance.
    void Settle(int frames = 200) {
        ASSERT_TRUE(h.StepUntil([&] { return !loader->IsLoading(); }, frames));
    }
    // Names with their reference counts in request order, so that one comparison checks order and
    // holds together.
    std::vector<std::pair<std::string, int>> Listed() const {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& r : loader->CachedAssetList())
            out.emplace_back(r->AssetBundleName(), r->ReferenceCount());
        return out;
    }
};

}  // namespace

TEST_F(AssetLoaderBaseTest, DependenciesBundleNameFollowsTheRecursiveDefinition) {
    // a -> [b, c], b -> [d], c -> [e]: the walk gives d, b, e, c; each bundle's own list first gives
    // d, e, then b, c.
    CustomAssetBundleManifest& m = loader->table;
    m.Add("d", {}, {}, 1, false);
    m.Add("e", {}, {}, 1, false);
    m.Add("b", {"d"}, {}, 1, false);
    // "missing" is never added to the table; the expected lists show that such a dependency is
    // left out and does not fail the walk.
    m.Add("c", {"e", "missing"}, {}, 1, false);
    m.Add("a", {"b", "c"}, {}, 1, false);
    m.Add("f", {"a", "d"}, {}, 1, false);
    Start();
    EXPECT_EQ(m.GetAllDependencies("a"), (std::vector<std::string>{"d", "b", "e", "c"}));
    EXPECT_EQ(loader->GetDependenciesBundleName("A"), (std::vector<std::string>{"d", "e", "b", "c"}));
    // Going through d, b, e, c, a adds direct dependencies first: d from b, e from c, then b and c
    // from a. Only a itself is left for the end.
    EXPECT_EQ(loader->GetDependenciesBundleName("f"), (std::vector<std::string>{"d", "e", "b", "c", "a"}));
    EXPECT_TRUE(loader->GetDependenciesBundleName("d").empty());
    EXPECT_TRUE(loader->GetDependenciesBundleName("none").empty());
}

TEST_F(AssetLoaderBaseTest, TablesNoFileCouldHoldStayBounded) {
    // Sizes past any cap add up to the largest int64_t, not round it.
    CustomAssetBundleManifest& m = loader->table;
    m.Add("x", {}, {}, std::numeric_limits<int64_t>::max(), false);
    // y needs x, so asking for y alone already sums two largest values, which a plain signed
    // addition would overflow.
    m.Add("y", {"x"}, {}, std::numeric_limits<int64_t>::max(), false);
    // A cycle and a dependency on the start in another case: requests end, each bundle once.
    m.Add("p", {"q"}, {}, 1, false);
    m.Add("q", {"P"}, {}, 1, false);
    Start();
    EXPECT_EQ(loader->GetDownloadSize({"y"}), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(loader->GetDownloadSize({"x", "y"}), std::numeric_limits<int64_t>::max());
    ASSERT_TRUE(loader->Hold("p"));
    // q comes first because p needs it. p has only the caller's hold: the way back from q through
    // "P" adds no second one.
    EXPECT_EQ(Listed(), (std::vector<std::pair<std::string, int>>{{"q", 1}, {"p", 1}}));
    Settle();
    EXPECT_EQ(loader->fetched, (std::vector<std::string>{"q", "p"}));
}

TEST_F(AssetLoaderBaseTest, ADeepChainIsHeldToTheHoldLimit) {
    // Each record holds everything it needs: a chain of n costs about n*n/2 holds. Just under the
    // limit it is requested and released whole; past it the request fails and changes nothing.
    const int fits = 1400, tooDeep = 1500;
    // By that formula 1400 bundles take 1400*1399/2 = 979300 holds, under the limit of 1048576,
    // while 1500 take 1124250.
    CustomAssetBundleManifest& m = loader->table;
    for (int i = tooDeep - 1; i >= 0; --i)
        m.Add(fmt::format("b{}", i),
              i + 1 < tooDeep ? std::vector{fmt::format("b{}", i + 1)} : std::vector<std::string>{}, {}, 1,
              false);
    Start();
    std::optional<ErrorType> refused;
    EXPECT_FALSE(loader->Hold("b0", [&](const AssetBundleException& e) { refused = e.GetErrorType(); }));
    EXPECT_EQ(refused, ErrorType::Null);
    EXPECT_TRUE(loader->CachedAssetList().empty());

    // Starting at b100 leaves b100 to b1499, which is exactly 1400 bundles of the same table.
    const std::string top = fmt::format("b{}", tooDeep - fits);
    ASSERT_TRUE(loader->Hold(top));
    EXPECT_EQ(loader->CachedAssetList().size(), size_t(fits));
    // The front record is the deepest bundle, b1499, held once by each of the 1399 above it and
    // not by the caller.
    EXPECT_EQ(loader->CachedAssetList().front()->ReferenceCount(), fits - 1);
    Settle(fits + 10);
    // Dropping the only outside hold must empty the whole chain: each record that reaches 0 gives
    // back its holds on those below.
    loader->Unload(top);
    EXPECT_TRUE(loader->CachedAssetList().empty());
    EXPECT_TRUE(Engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetLoaderBaseTest, ABundleUnloadedBehindTheLoadersBackIsFetchedAgainInRequestOrder) {
    CustomAssetBundleManifest& m = loader->table;
    for (const char* n : {"a", "b", "c"}) m.Add(n, {}, {}, 1, false);
    Start();
    loader->Hold("a");
    loader->Hold("b");
    Settle();
    // Unloaded in the reverse of request order, so the expected a, b shows that the queue goes by
    // request and not by unload.
    Engine::AssetBundle::FindLoaded("b")->Unload(true);
    Engine::AssetBundle::FindLoaded("a")->Unload(true);
    loader->Hold("c");
    EXPECT_TRUE(loader->IsLoading());
    Settle();
    EXPECT_EQ(loader->fetched, (std::vector<std::string>{"a", "b", "a", "b", "c"}));
    for (const auto& r : loader->CachedAssetList()) EXPECT_TRUE(r->IsLoadCompleted()) << r->AssetBundleName();
}

TEST_F(AssetLoaderBaseTest, ABundleReleasedWhileItDownloadsAndThenFailingIsStillDecided) {
    CustomAssetBundleManifest& m = loader->table;
    m.Add("gone", {}, {}, 1, false);
    m.Add("next", {}, {}, 1, false);
    Start();
    loader->failing = {"gone"};
    loader->answerLater = true;
    // The callbacks capture these locals by reference, so every answer has to arrive before the
    // test returns.
    int asked = 0;
    auto retry = [&](const AssetBundleException& e, std::function<void()> again, std::function<void()>,
                     std::function<void()>) {
        ++asked;
        EXPECT_EQ(e.GetErrorType(), ErrorType::NotFound);
        again();
    };
    bool told = false;
    loader->Hold(
        "gone", [&](const AssetBundleException&) { told = true; }, retry);
    loader->Hold("next");
    // One frame starts one download: "next" is queued, but must wait while the answer for "gone"
    // is held back.
    h.Step();
    ASSERT_EQ(loader->fetched, std::vector<std::string>{"gone"});
    // Takes the record's last hold while its download is still running; the answer in `later` is
    // not cancelled by this.
    loader->Unload("gone");
    // Affects only later downloads, so "next" is answered at once; the held answer still has to be
    // sent by hand. Capturing starts before that, since the decision is made inside the call.
    loader->answerLater = false;
    Engine::Trace::CaptureBegin();
    loader->later.front()();
    EXPECT_EQ(asked, 1) << "every failure pauses the queue and asks";
    Settle();
    std::vector<std::string> decisions;
    for (const auto& e : Engine::Trace::CaptureEnd())
        if (e["event"] == "bundleDecision")
            decisions.push_back(e["name"].get<std::string>() + " " + e["choice"].get<std::string>());
    EXPECT_EQ(decisions, std::vector<std::string>{"gone retry"});
    // "gone" appears once although the choice was retry: its record has left the list, so there is
    // nothing to fetch again.
    EXPECT_EQ(loader->fetched, (std::vector<std::string>{"gone", "next"})) << "retry goes on with the queue";
    EXPECT_FALSE(told) << "its holder gave it back: nobody is called";
}
