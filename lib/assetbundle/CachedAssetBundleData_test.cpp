/*
 * Checks the life of a bundle record through its public methods: counting and release, listener
 * delivery, failures, progress and file names. The tests build small dependency graphs by hand.
 * The constructor takes no counts on dependencies, so each graph needs a matching Register call
 * for every hold before Release is tried. Real in-memory bundles stand behind the loaded records,
 * which lets a test see when one is unloaded.
 */
#include "lib/assetbundle/CachedAssetBundleData.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/base/Log.h"
#include "tests/support/EngineHarness.h"

using namespace Zelk::AssetBundle;
using Engine::AssetBundle;
using Record = std::shared_ptr<CachedAssetBundleData>;

namespace {

// Builds a bundle with a single text asset in memory, so no test needs a bundle file. The text in
// `error` is not looked at.
AssetBundle* LoadBundle(const std::string& name) {
    Engine::BundleWriter w(name);
    std::string error;
    w.Add(Engine::AssetKind::Text, "a.txt", "a", error);
    return AssetBundle::LoadFromMemory(w.Finish());
}

// Uses make_shared because Release calls shared_from_this on each record it returns.
Record MakeRecord(const std::string& name, CachedAssetBundleData::Records deps = {},
                  CachedAssetBundleData::CompletedDelegate done = nullptr,
                  CachedAssetBundleData::ErrorDelegate failed = nullptr) {
    return std::make_shared<CachedAssetBundleData>(name, std::move(deps), std::move(done), std::move(failed),
                                                   nullptr);
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own harness.
class CachedAssetBundleDataTest : public ::testing::Test {
protected:
    Engine::Testing::EngineHarness h;
};

}  // namespace

TEST_F(CachedAssetBundleDataTest, ReleaseCountsDownThenUnloadsDependenciesFirst) {
    Record c = MakeRecord("c");
    Record b = MakeRecord("b", {c});
    c->Register(nullptr, nullptr);  // b's hold on c
    Record a = MakeRecord("a", {c, b});
    // This and the next line are a's holds. With its initial count and b's hold, c stands at 3; b
    // has its initial count and a's hold, so 2.
    c->Register(nullptr, nullptr);
    b->Register(nullptr, nullptr);
    EXPECT_EQ(c->ReferenceCount(), 3);
    EXPECT_EQ(b->ReferenceCount(), 2);
    a->LoadCompleted(LoadBundle("a"));
    b->LoadCompleted(LoadBundle("b"));
    c->LoadCompleted(LoadBundle("c"));
    // A second reference to b's bundle, kept to observe the unload: it tests true while the bundle
    // lives and false after b is released.
    Engine::Ref<AssetBundle> bundleB(b->assetBundle());

    // b was requested directly once too: releasing a drops a's holds only.
    const auto released = a->Release(true);
    // a falls from 1 to 0 and takes one count each from c (3 to 2) and b (2 to 1). Neither reaches
    // 0, so a is the only record returned.
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], a);
    EXPECT_EQ(b->ReferenceCount(), 1);
    EXPECT_EQ(c->ReferenceCount(), 2);
    EXPECT_TRUE(bundleB);

    // b falls from 1 to 0 and gives back its hold on c, which goes from 2 to 1 and stays loaded.
    const auto second = b->Release(true);
    EXPECT_EQ(second, (CachedAssetBundleData::Records{b}));
    EXPECT_FALSE(bundleB) << "unloaded with its record";
    EXPECT_TRUE(b->IsReleased());
    EXPECT_TRUE(b->Release(true).empty()) << "a released record changes nothing";
    EXPECT_EQ(c->ReferenceCount(), 1);
}

TEST_F(CachedAssetBundleDataTest, ForcedReleaseDropsTheRecordButOneCountOfEachDependency) {
    Record d = MakeRecord("d");
    Record top = MakeRecord("top", {d});
    d->Register(nullptr, nullptr);
    top->Register(nullptr, nullptr);
    top->Register(nullptr, nullptr);
    // top stands at 3 and drops straight to 0, while d loses only the single hold top had on it,
    // going from 2 to 1.
    const auto released = top->Release(false, true);
    EXPECT_EQ(released, (CachedAssetBundleData::Records{top}));
    EXPECT_EQ(top->ReferenceCount(), 0);
    EXPECT_EQ(d->ReferenceCount(), 1);
}

TEST_F(CachedAssetBundleDataTest, ListenersAreCalledOnceAndAThrowingOneDoesNotStopTheOthers) {
    int done = 0, failed = 0;
    Record r = MakeRecord(
        "r", {}, [&](AssetBundle*) { ++done; }, [&](const AssetBundleException&) { ++failed; });
    // Registered between two counting listeners, so the one after it shows that the calls go on.
    r->Register([](AssetBundle*) { throw std::runtime_error("listener bug"); }, nullptr);
    r->Register([&](AssetBundle* b) { done += b ? 10 : 0; }, nullptr);
    int thrown = 0;
    const int listener = Engine::Log::AddListener([&](Engine::LogLevel, std::string_view line) {
        thrown += line.find("completion listener threw: listener bug") != std::string_view::npos;
    });
    r->LoadCompleted(LoadBundle("r"));
    // Removed before the test ends, because the log listener refers to the local `thrown`.
    Engine::Log::RemoveListener(listener);
    // The first listener adds 1 and the last adds 10 for a non-null bundle.
    EXPECT_EQ(done, 11);
    EXPECT_EQ(thrown, 1);
    EXPECT_TRUE(r->IsLoadCompleted());
    EXPECT_EQ(r->TotalProgress(), 1.0f);

    // Loaded: a new holder is answered at once and not kept.
    int late = 0;
    r->Register([&](AssetBundle*) { ++late; }, nullptr);
    EXPECT_EQ(late, 1);
    // The initial count, two holders before loading and the late one.
    EXPECT_EQ(r->ReferenceCount(), 4);
    r->LoadCompleted(r->assetBundle());
    EXPECT_EQ(done, 11) << "listeners were cleared";
    EXPECT_EQ(failed, 0);
}

TEST_F(CachedAssetBundleDataTest, ErrorsReachErrorListenersOnlyWhileCompletionListenersWait) {
    int failed = 0;
    Record r = MakeRecord(
        "r", {}, [](AssetBundle*) {},
        [&](const AssetBundleException& e) {
            EXPECT_EQ(e.GetErrorType(), ErrorType::Timeout);
            ++failed;
        });
    // Throws an int, which is no std::exception, and so reaches the catch-all branch of the
    // listener calls.
    r->Register(nullptr, [](const AssetBundleException&) { throw 42; });
    r->Error(AssetBundleException(ErrorType::Timeout));
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(r->IsError());
    // The first failure emptied both lists, so this one finds no completion listener waiting.
    r->Error(AssetBundleException(ErrorType::Timeout));
    EXPECT_EQ(failed, 1) << "nobody waits any more";

    Record quiet = MakeRecord("q", {}, nullptr, [&](const AssetBundleException&) { ++failed; });
    quiet->Error(AssetBundleException(ErrorType::Null));
    EXPECT_EQ(failed, 1) << "no completion listener: nothing reported";
}

TEST_F(CachedAssetBundleDataTest, TotalProgressAveragesStartedDependencies) {
    Record solo = MakeRecord("solo");
    EXPECT_EQ(solo->TotalProgress(), 0.0f);
    solo->IsStartLoading = true;
    solo->Progress = 0.4f;
    EXPECT_FLOAT_EQ(solo->TotalProgress(), 0.4f);

    Record d1 = MakeRecord("d1"), d2 = MakeRecord("d2");
    d1->LoadCompleted(LoadBundle("d1"));
    d2->LoadCompleted(LoadBundle("d2"));
    Record top = MakeRecord("top", {d1, d2});
    top->IsStartLoading = true;
    top->Progress = 0.4f;
    EXPECT_FLOAT_EQ(top->TotalProgress(), 0.8f);
    // (7 + 1 + 1) / 3 is 3, which is cut to 1.
    top->Progress = 7.0f;
    EXPECT_EQ(top->TotalProgress(), 1.0f) << "clamped";

    // A long chain of started, unfinished records is linear, not exponential.
    CachedAssetBundleData::Records chain;
    for (int i = 0; i < 2000; ++i) {
        // `chain` is copied into the record, so record i depends on all i records before it. A
        // plain recursion would double its work with each further record.
        Record r = MakeRecord(fmt::format("c{}", i), chain);
        r->IsStartLoading = true;
        chain.push_back(r);
    }
    EXPECT_EQ(chain.back()->TotalProgress(), 0.0f);
}

TEST_F(CachedAssetBundleDataTest, FilenameIsLowerCaseWithTheConfiguredExtension) {
    const Record r = MakeRecord("Chara/Face");
    const CustomAssetBundleManifest manifest;
    const Engine::AssetBundleManifest engineManifest;
    EXPECT_EQ(r->GetFilename(manifest), "chara/face");
    h.WriteAsset(
        "resources/Zelk.AssetBundle.Config.json",
        R"({"type": "Zelk.AssetBundle.AssetBundleConfig", "fields": {"filenameExtension": ".bundle"}})");
    // The same record now gives another name, since the extension is looked up on each call.
    EXPECT_EQ(r->GetFilename(manifest), "chara/face.bundle");
    EXPECT_EQ(r->GetFilename(engineManifest), "chara/face.bundle");
}
