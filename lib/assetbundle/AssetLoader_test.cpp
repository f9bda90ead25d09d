/*
 * Drives the asset-bundle library end to end against a loopback HTTP server over a temporary
 * folder, and checks what loads deliver, which files are requested, what the cache keeps and how
 * many holds remain. A typical test writes bundles and their manifest, calls Init, starts loads
 * and steps frames with Run until they end. The tree has to be written before Init, because that
 * is when the manifest is read. A second run within one test needs Release and a stepped frame
 * first. Reachability, cache root, log listeners and transfer limits are shared by the process, so
 * they are put back afterwards.
 */
#include "lib/assetbundle/AssetLoader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "engine/base/Gzip.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleCache.h"
#include "engine/bundle/TextAsset.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Application.h"
#include "engine/web/TransferLimits.h"
#include "engine/web/WebRequest.h"
#include "lib/assetbundle/ArgumentException.h"
#include "lib/assetbundle/AssetBundleLog.h"
#include "lib/assetbundle/AssetLoaderFromResources.h"
#include "lib/assetbundle/AssetLoaderFromWWW.h"
#include "lib/assetbundle/AssetLoaderFromWebRequest.h"
#include "lib/assetbundle/BundleTestTree.h"
#include "tests/support/EngineHarness.h"

using namespace Zelk::AssetBundle;
using namespace Zelk::AssetBundle::Testing;
namespace fs = std::filesystem;
using Engine::Testing::LoopbackFault;

namespace {

// What a load stream brought: a value (or several) or an error, and when.
struct Outcome {
    std::vector<std::string> values;
    std::optional<ErrorType> error;
    bool completed = false;
    // Errors and completions are counted together, so a stream that ended twice would show 2 where
    // the tests expect exactly 1.
    int terminals = 0;
    bool Done() const { return terminals > 0; }
};

ErrorType KindOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const AssetBundleException& x) {
        return x.GetErrorType();
    } catch (...) {
        // None marks an exception of a foreign type. No test expects it as a failure kind, so the
        // comparison fails there instead of the exception escaping from a callback.
        return ErrorType::None;
    }
}

// The retry handler answering each failure with the next choice of a list (then ignore).
struct Scripted {
    std::vector<std::string> choices;
    size_t next = 0;
    int asked = 0;
    RetryHandlingDelegate Handler() {
        // The handler points back to this object, so a Scripted has to outlive the loads that use
        // it. The tests that loop release the loader before their Scripted goes out of scope.
        return [this](const AssetBundleException&, std::function<void()> retry,
                      std::function<void()> critical, std::function<void()> ignore) {
            ++asked;
            // With {"retry", "retry", "ignore"} the first two failures are retried and the third
            // is given up. From the fourth on, next stays at 3 and the answer is ignore again.
            const std::string c = next < choices.size() ? choices[next++] : "ignore";
            (c == "retry" ? retry : c == "critical" ? critical : ignore)();
        };
    }
};

class AssetLoaderTest : public ::testing::Test {
protected:
    // Declared before the paths, whose initializers call h.TempDir(): members are built in the
    // order of their declaration.
    Engine::Testing::EngineHarness h;
    Engine::Testing::LoopbackServer server;
    fs::path www = fs::path(h.TempDir()) / "www";
    // Test bundles and manifests go here. Faults and gates name the same place by its server path,
    // /AssetBundles/1/Linux/.
    fs::path linux = www / "AssetBundles/1/Linux";
    // Beside www and not inside it, so stored bundles are not served and the counts below see
    // cache files only. Nothing creates the folder up front, which is why the helpers take a
    // missing one as empty.
    fs::path cache = fs::path(h.TempDir()) / "cache";

    void SetUp() override {
        ServeFolder(server, www);
        ASSERT_TRUE(server.Start());
        // Debug mode: the library's log keeps its lines.
        h.WriteAsset("resources/Zelk.Basic.Config.json",
                     R"({"type":"Zelk.BasicConfig","fields":{"isDebugMode":true}})");
        // Comes after Start() because the config text carries the server's base URL.
        Configure(10);
        Engine::BundleCache::SetRoot(cache.string());
        Engine::Application::SetInternetReachability(
            Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    void TearDown() override {
        // The loader goes first and gets one more frame while the server still answers and the
        // cache root is still this test's, so that what the release ends does not run into either
        // change.
        AssetLoader::Release();
        h.Step();
        server.Stop();
        Engine::BundleCache::SetRoot("");
        Engine::Application::Reset();
    }

    // A later call replaces the file written by SetUp; the tests that do so call it before Init.
    // Load type 0 selects AssetLoaderFromWebRequest, which the scene test fetches through
    // Instance().
    void Configure(float timeOutSeconds, int loadType = 0) {
        h.WriteAsset("resources/Zelk.AssetBundle.Config.json",
                     ConfigJson(server.BaseUrl(), timeOutSeconds, loadType));
    }

    // Answers of the file (under the platform folder) send their bytes only as the test lets them
    // (server.OpenGate).
    void Gate(const std::string& file) {
        LoopbackFault gated;
        gated.gated = true;
        server.SetFault("/AssetBundles/1/Linux/" + file, gated);
    }

    // The chain a -> b -> c.
    void WriteChain(const std::string& bText = "b1") {
        WriteTree(linux, {{"c", {}, "c1"}, {"b", {"c"}, bText}, {"a", {"b"}, "a1"}});
    }

    // Steps frames, letting the network answer between them, until pred() (at most `frames`).
    template <typename P>
    bool Run(P pred, int frames = 1200) {
        // The predicate is asked before each step and once more after the last, so a result that
        // is already there costs no frame and one brought by the last frame still counts. A
        // predicate that is always false simply lets the given number of frames pass.
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            Engine::Web::WebRequest::WaitForActivity(10);
            h.Step();
        }
        return pred();
    }

    std::optional<ErrorType> Init() {
        bool done = false;
        std::optional<ErrorType> error;
        AssetLoader::Initialize([&] { done = true; },
                                [&](const AssetBundleException& e) {
                                    done = true;
                                    error = e.GetErrorType();
                                });
        // A wait that runs out would also leave the error empty and look like success, hence the
        // check of done after it.
        Run([&] { return done; });
        EXPECT_TRUE(done);
        return error;
    }

    std::shared_ptr<Outcome> LoadText(const std::string& bundle, RetryHandlingDelegate retry = {}) {
        // Shared with the callbacks, since a load may end only when the loader is released, after
        // the caller has let go of its copy. No asset name is passed, so the load asks for the
        // asset named like the bundle's last segment.
        auto out = std::make_shared<Outcome>();
        AssetLoader::LoadAsObservable<Engine::TextAsset>(bundle, false, std::move(retry))
            .Subscribe([out](Engine::TextAsset* t) { out->values.push_back(t ? t->text() : "<null>"); },
                       [out](std::exception_ptr e) {
                           out->error = KindOf(e);
                           ++out->terminals;
                       },
                       [out] {
                           out->completed = true;
                           ++out->terminals;
                       });
        return out;
    }

    // File names in the order the requests came, without their folders: chara/face.bundle is
    // listed as face.bundle. A bundle that comes from the cache does not appear.
    std::vector<std::string> BundleGets() const {
        std::vector<std::string> out;
        for (const auto& r : server.Requests())
            if (r.path.ends_with(".bundle")) out.push_back(r.path.substr(r.path.rfind('/') + 1));
        return out;
    }
    int ManifestGets() const {
        int n = 0;
        for (const auto& r : server.Requests()) n += r.path.ends_with("CustomLinuxManifest");
        return n;
    }
    // 0 stands for a bundle without a record and also for a library without a back end, whose list
    // is null. Names are compared exactly, so callers pass them in lower case.
    int32_t CountOf(const std::string& name) const {
        if (auto* list = AssetLoader::CachedAssetList())
            for (const auto& r : *list)
                if (r->AssetBundleName() == name) return r->ReferenceCount();
        return 0;
    }
    // One stored bundle is one file, so the chain of three gives 3. Unfinished .part files count
    // too, which makes 0 mean that nothing at all was left behind.
    size_t CacheEntries() const {
        size_t n = 0;
        std::error_code ec;
        if (!fs::exists(cache)) return 0;
        for (auto& e : fs::recursive_directory_iterator(cache, ec)) n += e.is_regular_file();
        return n;
    }
    // A .part file shows that a download is being written. One test waits for it to be sure that a
    // transfer is open; others expect it gone once the transfer was ended.
    bool AnyPartFile() const {
        std::error_code ec;
        if (!fs::exists(cache)) return false;
        for (auto& e : fs::recursive_directory_iterator(cache, ec))
            if (e.path().extension() == ".part") return true;
        return false;
    }
};

}  // namespace

TEST_F(AssetLoaderTest, AChainDownloadsDependenciesFirstOnceEachThenComesFromTheCache) {
    WriteChain();
    ASSERT_EQ(Init(), std::nullopt);
    // Asked for in upper case although the manifest says "a": the request and the record both
    // carry the lower-case name.
    auto a = LoadText("A");
    ASSERT_TRUE(Run([&] { return a->Done(); }));
    EXPECT_EQ(a->values, std::vector<std::string>{"a1"});
    EXPECT_EQ(BundleGets(), (std::vector<std::string>{"c.bundle", "b.bundle", "a.bundle"}));
    // Each new record takes a hold on everything it needs, directly or not. Here b holds c, and a
    // holds both b and c, which gives c 2, b 1 and a 1. When a goes it returns its two holds; that
    // drops b to 0, and b returns the last hold on c.
    EXPECT_EQ(CountOf("c"), 2);
    EXPECT_EQ(CountOf("b"), 1);
    EXPECT_EQ(CountOf("a"), 1);
    AssetLoader::UnloadAsset("a");
    EXPECT_TRUE(AssetLoader::CachedAssetList()->empty()) << "releasing a gives back all three";

    // A new run of the application: the manifest again, the bundles from the cache.
    AssetLoader::Release();
    h.Step();
    server.ClearRequests();
    AssetBundleLog::Clear();
    ASSERT_EQ(Init(), std::nullopt);
    auto again = LoadText("a");
    ASSERT_TRUE(Run([&] { return again->Done(); }));
    EXPECT_EQ(again->values, std::vector<std::string>{"a1"});
    EXPECT_TRUE(BundleGets().empty());
    EXPECT_EQ(ManifestGets(), 1);
    EXPECT_NE(AssetBundleLog::Output().find("Load cached: c"), std::string::npos) << AssetBundleLog::Output();

    // One bundle rebuilt: only it is fetched again.
    AssetLoader::Release();
    h.Step();
    // Only b's content changes, so only b's hash in the new manifest differs from the cached file;
    // a and c still match theirs.
    WriteChain("b2");
    server.ClearRequests();
    ASSERT_EQ(Init(), std::nullopt);
    auto rebuilt = LoadText("a");
    // The text of a would be the same with a stale b, so b is loaded by itself to read what it
    // holds now.
    auto b = LoadText("b");
    ASSERT_TRUE(Run([&] { return rebuilt->Done() && b->Done(); }));
    EXPECT_EQ(BundleGets(), std::vector<std::string>{"b.bundle"});
    EXPECT_EQ(b->values, std::vector<std::string>{"b2"});
}

TEST_F(AssetLoaderTest, AFailedBundleWaitsForTheDecision) {
    struct Case {
        const char* what;
        std::vector<std::string> choices;
        int gets;                        // of the missing bundle
        std::optional<ErrorType> error;  // of its load
        bool otherLoads;                 // the bundle queued behind it
        bool released;                   // the library torn down
    };
    const Case cases[] = {
        {"ignore", {"ignore"}, 1, ErrorType::Null, true, false},
        {"critical", {"critical"}, 1, ErrorType::Null, false, true},
        {"retry twice, then ignore", {"retry", "retry", "ignore"}, 3, ErrorType::Null, true, false},
        {"no handler at all: critical", {}, 1, ErrorType::Null, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTree(linux, {{"ok"}, {"ghost"}});
        // The manifest still lists ghost with its size and hash, so the load gets past the look-up
        // and fails only at the transfer, with a 404.
        fs::remove(linux / "ghost.bundle");
        server.ClearRequests();
        ASSERT_EQ(Init(), std::nullopt);
        Scripted script{c.choices};
        // An empty list means that no handler is passed at all. A Scripted without choices would
        // be something else: it answers ignore, and the queue would go on.
        auto ghost = LoadText("ghost", c.choices.empty() ? RetryHandlingDelegate{} : script.Handler());
        auto ok = LoadText("ok");
        // GETs alone would not show the order, because ok is in the cache after the first case.
        // Requests are dispatched in a later frame, so a capture begun after the two calls still
        // sees the first start.
        Engine::Trace::CaptureBegin();
        ASSERT_TRUE(Run([&] { return ghost->Done() && ok->Done(); }));
        std::vector<std::string> started;  // downloads, from the network or the cache
        for (const auto& e : Engine::Trace::CaptureEnd())
            if (e["event"] == "bundleDownload") started.push_back(e["name"]);
        int ghostGets = 0;
        for (const auto& g : BundleGets()) ghostGets += g == "ghost.bundle";
        EXPECT_EQ(ghostGets, c.gets);
        if (c.otherLoads) {
            EXPECT_EQ(started.back(), "ok") << "a retry goes ahead of the later requests";
            // Retry twice, then ignore, starts ghost, ghost, ghost and ok: 3 + 1 = 4. Had a retry
            // gone to the back of the queue, ok would not be last.
            EXPECT_EQ(started.size(), size_t(c.gets) + 1);
        }
        EXPECT_EQ(ghost->error, c.error) << "an HTTP 404 is Null";
        EXPECT_EQ(ghost->terminals, 1);
        EXPECT_EQ(ok->values.size(), c.otherLoads ? 1u : 0u);
        EXPECT_EQ(ok->terminals, 1) << "nothing waits for ever";
        if (c.released) {
            EXPECT_EQ(ok->error, ErrorType::Null) << "dropped by the teardown, with an error";
        }
        // The list is null only when there is no back end, and among these decisions only critical
        // takes the back end down. After ignore the loader lives on and the list is there.
        EXPECT_EQ(AssetLoader::CachedAssetList() == nullptr, c.released);
        // After a critical decision the loader is already gone, so this also relies on Release
        // accepting that there is none.
        AssetLoader::Release();
        h.Step();
    }
}

TEST_F(AssetLoaderTest, BadManifestsFailInitializeAndNoBundleIsAskedFor) {
    std::string payload;
    // The payload is put together by hand so that it can hold what a real tree would not give: the
    // entry count, then for each entry its name, dependency count, dependency indexes, hash text
    // and nine closing bytes. Integers are appended as they lie in memory.
    auto addI32 = [&](int32_t v) { payload.append(reinterpret_cast<const char*>(&v), 4); };
    auto addStr = [&](const std::string& s) {
        // One length byte goes before the text. That is enough here, where the longest string is
        // the hash of 32 characters.
        payload.push_back(char(s.size()));
        payload += s;
    };
    // One entry with a dependency reference of `ref` and name `name`.
    auto manifest = [&](const std::string& name, int32_t ref) {
        payload.clear();
        addI32(1);
        addStr(name);
        // A negative ref writes a count of 0 and no index. Ref 7 points past a list of one entry,
        // and ref 0 points at the entry itself, the shortest possible cycle.
        addI32(ref < 0 ? 0 : 1);
        if (ref >= 0) addI32(ref);
        addStr(std::string(32, '0'));
        payload.append(8, '\0');
        payload.push_back(0);
        // Compressed properly, so that these manifests get through unpacking and are refused for
        // their content.
        return Engine::Gzip::Compress(payload, 6);
    };
    // A real manifest, read back so that one case can serve its first half. The gzip stream then
    // breaks off in the middle.
    std::string good;
    {
        WriteTree(linux, {{"a"}});
        std::error_code ec;
        Engine::FileUtil::ReadFile((linux / "CustomLinuxManifest").string(), good, ec);
    }
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // none: absent (404)
        ErrorType kind;
    };
    const Case cases[] = {
        {"missing", std::nullopt, ErrorType::NotFound},
        {"not gzip", std::string("plain text, not a manifest"), ErrorType::Null},
        {"truncated", good.substr(0, good.size() / 2), ErrorType::Null},
        {"reference out of range", manifest("a", 7), ErrorType::Null},
        {"a cycle (itself)", manifest("a", 0), ErrorType::Null},
        {"a name with ..", manifest("../a", -1), ErrorType::Null},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing file fails the request itself and gives NotFound. Bytes that arrive but cannot
        // be used give Null, whichever check turns them down.
        if (c.bytes)
            std::ofstream(linux / "CustomLinuxManifest", std::ios::binary | std::ios::trunc) << *c.bytes;
        else
            fs::remove(linux / "CustomLinuxManifest");
        server.ClearRequests();
        Engine::Trace::CaptureBegin();
        // Asked before Init, so the request waits for a manifest. When that fails it must neither
        // be sent nor end by itself; it hears an error only from the Release below.
        auto load = LoadText("a");
        EXPECT_EQ(Init(), c.kind);
        // Five more frames, in which a queue that started in spite of the failed manifest would
        // show its GET.
        Run([] { return false; }, 5);
        const auto events = Engine::Trace::CaptureEnd();
        EXPECT_FALSE(load->Done()) << "deferred requests stay queued";
        EXPECT_TRUE(BundleGets().empty());
        bool traced = false;
        for (const auto& e : events)
            traced = traced || (e["event"] == "bundleManifest" && e["kind"] == ToString(c.kind));
        EXPECT_TRUE(traced);
        AssetLoader::Release();
        EXPECT_EQ(load->error, ErrorType::Null) << "released: the deferred request hears it";
        h.Step();
    }
    // The hostile manifests wrote nothing anywhere: the scratch folder holds the served tree only.
    EXPECT_EQ(CacheEntries(), 0u);
    std::vector<std::string> scratch;
    // The parent is listed as well, because the name "../a" joined to a folder inside the temp
    // folder could climb out of it.
    for (auto& e : fs::directory_iterator(fs::path(h.TempDir()).parent_path()))
        scratch.push_back(e.path().filename());
    std::sort(scratch.begin(), scratch.end());
    EXPECT_EQ(scratch, (std::vector<std::string>{"assets", "scratch"}));
    std::vector<std::string> inScratch;
    for (auto& e : fs::directory_iterator(h.TempDir())) inScratch.push_back(e.path().filename());
    // Not even an empty cache folder was made: it appears only when something is stored.
    EXPECT_EQ(inScratch, std::vector<std::string>{"www"});
}

TEST_F(AssetLoaderTest, WrongBytesAreNeverCachedAndTheNextAttemptFetchesAgain) {
    WriteTree(linux, {{"a", {}, "some text for the bundle"}});
    const std::string path = "/AssetBundles/1/Linux/a.bundle";
    const auto size = int64_t(fs::file_size(linux / "a.bundle"));
    struct Case {
        const char* what;
        LoopbackFault fault;
        ErrorType kind;
    };
    LoopbackFault cut, corrupt, longer, dropped;
    cut.cutAfterBytes = size / 2;
    corrupt.corrupt = true;
    longer.replaceBody = true;
    longer.body = std::string(size_t(size) + 10, 'x');
    dropped.drop = true;
    // The first and last faults break the transfer, so their kind depends on the reported
    // reachability. The two in the middle arrive whole and fail the comparison with the manifest,
    // which is Null whether or not the device is online.
    const Case cases[] = {
        {"cut mid-file", cut, ErrorType::NotFound},
        {"same length, corrupted", corrupt, ErrorType::Null},
        {"longer than the manifest says", longer, ErrorType::Null},
        {"connection dropped while offline", dropped, ErrorType::NotConnected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kind == ErrorType::NotConnected)
            Engine::Application::SetInternetReachability(Engine::NetworkReachability::NotReachable);
        server.ClearFaults();
        server.SetFault(path, c.fault);
        ASSERT_EQ(Init(), std::nullopt);
        Scripted ignore{{"ignore"}};
        auto a = LoadText("a", ignore.Handler());
        ASSERT_TRUE(Run([&] { return a->Done(); }));
        EXPECT_EQ(a->error, c.kind);
        // Checked before the release, so it is the failed load that left nothing behind and not
        // the teardown that removed it.
        EXPECT_EQ(CacheEntries(), 0u);
        EXPECT_FALSE(AnyPartFile());
        AssetLoader::Release();
        h.Step();
        Engine::Application::SetInternetReachability(
            Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    // After four failed attempts the cache is still empty, so the good load costs exactly one GET
    // and leaves exactly one file.
    server.ClearFaults();
    server.ClearRequests();
    ASSERT_EQ(Init(), std::nullopt);
    auto good = LoadText("a");
    ASSERT_TRUE(Run([&] { return good->Done(); }));
    EXPECT_EQ(good->values, std::vector<std::string>{"some text for the bundle"});
    EXPECT_EQ(BundleGets().size(), 1u);
    EXPECT_EQ(CacheEntries(), 1u);
}

TEST_F(AssetLoaderTest, AStallEndsAfterTheLimitOfQuietGameTimeWhileATrickleCompletes) {
    const float limit = 0.5f;
    Configure(limit);
    WriteTree(linux, {{"a", {}, std::string(200, 'q')}});
    const auto size = int64_t(fs::file_size(linux / "a.bundle"));
    Gate("a.bundle");
    ASSERT_EQ(Init(), std::nullopt);

    // The bytes the test lets go reach the transfer before the next frame runs.
    auto let = [&](int64_t total, int64_t bytes) {
        // Frames here run faster than real time, so bytes still on their way would count as quiet
        // game time. Waiting until the server has sent them and then pumping the requests, without
        // stepping a frame, takes that delay out of the measurement.
        server.OpenGate(bytes);
        ASSERT_TRUE(server.WaitGateSent(total, 5));
        for (int i = 0; i < 3; ++i) {
            Engine::Web::WebRequest::WaitForActivity(5);
            Engine::Web::WebRequest::PumpAll();
        }
    };

    // Half the file, then nothing: Timeout once `limit` of game time passed after the last byte.
    Scripted ignore{{"ignore"}};
    auto a = LoadText("a", ignore.Handler());
    h.Step(2);  // dispatch, then the download starts
    ASSERT_TRUE(server.WaitGatedAnswers(1, 5));
    let(size / 2, size / 2);
    double lastChange = -1, failedAt = -1;
    float lastProgress = -1;
    // Notes the game time of each change in progress, so the quiet span is measured from the last
    // byte and not from the start of the load. At 60 frames to a second of game time, 200 frames
    // are about 3.3 s, far beyond the limit of 0.5 s.
    for (int i = 0; i < 200 && !a->Done(); ++i) {
        h.Step();
        const auto& list = *AssetLoader::CachedAssetList();
        if (!list.empty() && list.front()->Progress != lastProgress) {
            lastProgress = list.front()->Progress;
            lastChange = Engine::Time::time();
        }
        if (a->Done()) failedAt = Engine::Time::time();
    }
    ASSERT_EQ(a->error, ErrorType::Timeout);
    // Half the file is about 0.5, so this makes sure that the last change noted was the arrival of
    // those bytes and not the start at zero.
    EXPECT_GT(lastProgress, 0.4f);
    EXPECT_NEAR(failedAt - lastChange, limit, 0.1);
    EXPECT_FALSE(AnyPartFile()) << "the stalled download was freed";

    // A byte every limit / 2 of game time: slow, never stalled.
    AssetLoader::Release();
    h.Step();
    ASSERT_EQ(Init(), std::nullopt);
    auto slow = LoadText("a");
    h.Step(2);
    // The server goes on counting gated answers across the release: the stalled attempt was the
    // first, this one is the second.
    ASSERT_TRUE(server.WaitGatedAnswers(2, 5));
    // 0.25 s at 60 frames a second is about 15 frames between bytes, half the limit. The whole
    // transfer takes far longer than 0.5 s, so it passes only if each byte starts the stall clock
    // again.
    const int framesPerByte = int(limit / 2 / h.delta);
    for (int64_t sent = 1; sent <= size && !slow->Done(); ++sent) {
        let(sent, 1);
        h.Step(framesPerByte);
    }
    ASSERT_TRUE(Run([&] { return slow->Done(); }, 10));
    EXPECT_EQ(slow->error, std::nullopt);
    EXPECT_EQ(slow->values, std::vector<std::string>{std::string(200, 'q')});
}

TEST_F(AssetLoaderTest, ReferenceCountsFollowRequestsAndReleases) {
    WriteChain();
    WriteTree(linux, {{"c", {}, "c1"}, {"b", {"c"}, "b1"}, {"a", {"b"}, "a1"}, {"d", {}, "d1"}});
    struct Case {
        const char* steps;  // "+x" load x, "-x" release one hold, "!x" forced release, "R" Release()
        std::vector<std::pair<std::string, int>> counts;  // of the records left, in list order
    };
    // Loading a again while it has a record adds to a alone: "+a +a" leaves c at 2 and b at 1. In
    // "+b +a -b", loading b gives c 1 and b 1, a raises them to c 2 and b 2, and -b takes one from
    // b only, since b's record still stands and keeps its hold on c.
    const Case cases[] = {
        {"+a", {{"c", 2}, {"b", 1}, {"a", 1}}},
        {"+a -a", {}},
        {"+a +a", {{"c", 2}, {"b", 1}, {"a", 2}}},
        {"+a +b", {{"c", 2}, {"b", 2}, {"a", 1}}},
        {"+b +a -b", {{"c", 2}, {"b", 1}, {"a", 1}}},
        {"+b +a -b -a", {}},
        {"+a +a !a", {}},
        {"+a +d +a -a", {{"c", 2}, {"b", 1}, {"a", 1}, {"d", 1}}},
        {"+a +a +d R", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        ASSERT_EQ(Init(), std::nullopt);
        Engine::Trace::CaptureBegin();
        std::string steps = c.steps;
        // A step is two characters and a space, hence 3. "R" is a single character, and the branch
        // for it takes one off again.
        for (size_t i = 0; i < steps.size(); i += 3) {
            // For a closing "R" the index i + 1 equals the string's size, where std::string's
            // operator[] yields a null character; that branch does not use the name.
            const std::string name(1, steps[i + 1]);
            if (steps[i] == '+') {
                auto load = LoadText(name);
                ASSERT_TRUE(Run([&] { return load->Done(); }));
                ASSERT_EQ(load->values.size(), 1u);
            } else if (steps[i] == '-') {
                AssetLoader::UnloadAsset(name);
            } else if (steps[i] == '!') {
                AssetLoader::UnloadAsset(name, true);
            } else {
                AssetLoader::Release();
                i -= 1;
            }
        }
        std::vector<std::pair<std::string, int>> counts;
        // After "R" there is no back end and the list is null, which gives the same empty result
        // as a list without records.
        if (auto* list = AssetLoader::CachedAssetList())
            for (const auto& r : *list) counts.emplace_back(r->AssetBundleName(), r->ReferenceCount());
        EXPECT_EQ(counts, c.counts);
        // Every bundle no record holds is unloaded; each unload came after those of what it needs.
        for (const char* n : {"a", "b", "c", "d"}) {
            bool listed = false;
            for (auto& [name, count] : counts) listed = listed || name == n;
            EXPECT_EQ(Engine::AssetBundle::FindLoaded(n) != nullptr, listed) << n;
        }
        std::vector<std::string> unloaded;
        // The capture ends before the clean-up Release below, so the list holds only the unloads
        // that the steps themselves caused.
        for (const auto& e : Engine::Trace::CaptureEnd())
            if (e["event"] == "bundleUnloaded") unloaded.push_back(e["name"]);
        const auto a = std::find(unloaded.begin(), unloaded.end(), "a"),
                   b = std::find(unloaded.begin(), unloaded.end(), "b");
        if (a != unloaded.end() && b != unloaded.end()) {
            EXPECT_LT(b, a);
        }
        AssetLoader::Release();
        h.Step();
    }
}

TEST_F(AssetLoaderTest, AStringLiteralAfterTheBundleIsTheAssetName) {
    WriteTree(linux, {{"chara/face", {}, "smile"}});
    ASSERT_EQ(Init(), std::nullopt);
    Engine::TextAsset* face = nullptr;
    std::optional<ErrorType> nose;
    // A string literal converts to bool more readily than to std::string, so an overload with the
    // auto-unload flag in second place could win. The load has to treat the literal as a name.
    AssetLoader::LoadAsObservable<Engine::TextAsset>("chara/face", "face")
        .Subscribe([&](Engine::TextAsset* t) { face = t; });
    // Not the flag: a name the bundle lacks fails, it does not give the bundle's own asset.
    AssetLoader::LoadAsObservable<Engine::TextAsset>("chara/face", "nose")
        .Subscribe([&](Engine::TextAsset*) { nose = ErrorType::None; },
                   [&](std::exception_ptr e) { nose = KindOf(e); });
    ASSERT_TRUE(Run([&] { return face && nose; }));
    EXPECT_EQ(face->text(), "smile");
    EXPECT_EQ(nose, ErrorType::Null);
    AssetLoader::Release();
}

TEST_F(AssetLoaderTest, LoadsShareOneDownloadAndAutoUnloadKeepsTheAssetUsable) {
    WriteTree(linux, {{"chara/face", {}, "smile"}});
    ASSERT_EQ(Init(), std::nullopt);
    // Two loads before it arrived: one GET, both hear it, two holds.
    auto first = LoadText("Chara/Face");  // the asset named like the last segment: Face
    auto second = LoadText("chara/face");
    ASSERT_TRUE(Run([&] { return first->Done() && second->Done(); }));
    EXPECT_EQ(first->values, std::vector<std::string>{"smile"});
    EXPECT_EQ(second->values, std::vector<std::string>{"smile"});
    EXPECT_EQ(BundleGets().size(), 1u);
    EXPECT_EQ(CountOf("chara/face"), 2);
    // Forced, because two holds are left: a plain release would take one and leave the bundle
    // loaded for the next part.
    AssetLoader::UnloadAsset("chara/face", true);

    // Auto-unload with one holder: the bundle goes, the delivered asset stays.
    Engine::Ref<Engine::TextAsset> kept;
    bool done = false;
    AssetLoader::LoadAsObservable<Engine::TextAsset>("chara/face", "face", true)
        .Subscribe([&](Engine::TextAsset* t) {
            kept = t;
            done = true;
        });
    ASSERT_TRUE(Run([&] { return done; }));
    EXPECT_TRUE(AssetLoader::CachedAssetList()->empty());
    EXPECT_EQ(Engine::AssetBundle::FindLoaded("chara/face"), nullptr);
    h.Step();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text(), "smile");

    // Several assets in one go, and the bundle itself.
    std::vector<Engine::TextAsset*> many;
    Engine::AssetBundle* whole = nullptr;
    // A name the bundle lacks does not fail a load of several assets. Its slot stays null, so the
    // results keep the order and number of the names asked for.
    AssetLoader::LoadAsObservable<Engine::TextAsset>("chara/face", std::vector<std::string>{"none", "face"})
        .Subscribe([&](auto v) { many = v; });
    AssetLoader::LoadAsObservable<Engine::AssetBundle>("chara/face").Subscribe([&](Engine::AssetBundle* b) {
        whole = b;
    });
    ASSERT_TRUE(Run([&] { return many.size() == 2 && whole; }));
    EXPECT_EQ(many[0], nullptr);
    ASSERT_TRUE(many[1]);
    EXPECT_EQ(many[1]->text(), "smile");
    EXPECT_EQ(whole->bundleName(), "chara/face");
    EXPECT_EQ(CountOf("chara/face"), 1)
        << "the multi-asset load gave its hold back, the bundle load keeps one";

    // An unsafe name is refused without a request.
    server.ClearRequests();
    auto bad = LoadText("../etc/passwd");
    ASSERT_TRUE(Run([&] { return bad->Done(); }, 10));
    EXPECT_EQ(bad->error, ErrorType::Null);
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(AssetLoaderTest, ReleaseEndsEveryWaitingRequestOnceAndLateDecisionsDoNothing) {
    WriteTree(linux, {{"a"}, {"b"}, {"ghost"}});
    ASSERT_EQ(Init(), std::nullopt);
    // Two Initialize calls while the manifest is out would make one request: joined.
    AssetLoader::Release();
    h.Step();
    server.ClearRequests();
    int inits = 0;
    AssetLoader::Initialize([&] { ++inits; }, nullptr);
    // Neither call has an error handler, and both must still hear the one manifest arrive.
    AssetLoader::Initialize([&] { ++inits; }, nullptr);
    ASSERT_TRUE(Run([&] { return inits == 2; }));
    EXPECT_EQ(ManifestGets(), 1);

    // A download held open, one queued behind it, one deferred in this very frame.
    Gate("a.bundle");
    auto a = LoadText("a");
    auto b = LoadText("b");
    // The .part file proves that the transfer of a is open. Downloads go one at a time, so b is
    // still queued at this point.
    ASSERT_TRUE(Run([&] { return AnyPartFile(); }));
    auto late = LoadText("b");
    AssetLoader::Release();
    // No frame has run since Release, so the errors must come from within the call itself and not
    // from a later update.
    for (auto* o : {a.get(), b.get(), late.get()}) {
        EXPECT_EQ(o->terminals, 1);
        EXPECT_EQ(o->error, ErrorType::Null);
    }
    h.Step(3);
    EXPECT_FALSE(AnyPartFile()) << "the open download was aborted";
    for (auto* o : {a.get(), b.get(), late.get()}) EXPECT_EQ(o->terminals, 1) << "once";
    server.ClearFaults();

    // The decision is one-shot; after a release it is stale.
    fs::remove(linux / "ghost.bundle");
    ASSERT_EQ(Init(), std::nullopt);
    std::function<void()> retry, critical, ignore;
    int asked = 0;
    auto ghost = LoadText("ghost", [&](const AssetBundleException&, auto r, auto c, auto i) {
        ++asked;
        // The three decisions are stored and used long after the handler returned, in part after
        // the loader was released, so they have to stay callable for that long.
        retry = r;
        critical = c;
        ignore = i;
    });
    ASSERT_TRUE(Run([&] { return asked == 1; }));
    Run([] { return false; }, 30);
    EXPECT_FALSE(ghost->Done()) << "paused until the decision";
    EXPECT_EQ(asked, 1);
    const int warnings = Engine::Log::WarningCount();
    // The first ignore() decides and ends the load without a warning. The second ignore() and the
    // retry() find the decision taken and warn once each, which makes the two warnings expected
    // below.
    ignore();
    ignore();
    retry();
    EXPECT_EQ(ghost->terminals, 1);
    EXPECT_EQ(Engine::Log::WarningCount(), warnings + 2);
    AssetLoader::Release();
    h.Step();
    EXPECT_NO_THROW(critical());  // the loader is gone: warned, nothing touched
    EXPECT_EQ(Engine::Log::WarningCount(), warnings + 3);
}

TEST_F(AssetLoaderTest, DownloadsReportProgressAndEndWithTheirDoneCallback) {
    WriteChain();
    ASSERT_EQ(Init(), std::nullopt);
    EXPECT_EQ(AssetLoader::DownloadProgress(), 0.0f) << "nothing loading";
    const int64_t sizes = int64_t(fs::file_size(linux / "a.bundle") + fs::file_size(linux / "b.bundle") +
                                  fs::file_size(linux / "c.bundle"));
    // The size covers everything a needs and not just a itself, so all three files are summed.
    EXPECT_EQ(AssetLoader::GetDownloadSize({"a"}), sizes);

    std::vector<float> values;
    bool completed = false;
    Engine::Trace::CaptureBegin();
    std::vector<std::pair<int64_t, float>> perFrame;
    AssetLoader::DownloadAsObservable("a").Subscribe([&](float v) { values.push_back(v); },
                                                     [&] { completed = true; });
    ASSERT_TRUE(Run([&] {
        // Run asks this before each step, so nearly every frame leaves its number and its progress
        // here, to be set against the frame numbers in the trace.
        perFrame.emplace_back(Engine::Time::frameCount(), AssetLoader::DownloadProgress());
        return completed;
    }));
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // A download takes no lasting hold: the files stay in the cache, and nothing is left loaded
    // that would have to be released.
    EXPECT_EQ(Engine::AssetBundle::FindLoaded("a"), nullptr) << "in the cache, not kept loaded";
    EXPECT_EQ(CacheEntries(), 3u);
    EXPECT_TRUE(AssetLoader::IsAlreadyDownloaded("a"));
    EXPECT_EQ(AssetLoader::GetDownloadSize({"a"}), 0);
    // 1 in every frame in which a download started or finished.
    for (const auto& e : Engine::Trace::CaptureEnd()) {
        if (e["event"] != "bundleDownload" && e["event"] != "bundleLoaded") continue;
        for (auto [frame, p] : perFrame)
            if (frame == e["frame"].get<int64_t>()) {
                EXPECT_EQ(p, 1.0f) << "frame " << frame;
            }
    }

    // Cached with everything it needs: 1 at once, no request.
    server.ClearRequests();
    values.clear();
    completed = false;
    AssetLoader::DownloadAsObservable("a").Subscribe([&](float v) { values.push_back(v); },
                                                     [&] { completed = true; });
    // No frame is stepped in between, so both the value and the completion have to come during
    // Subscribe itself.
    EXPECT_TRUE(completed);
    EXPECT_EQ(values, std::vector<float>{1.0f});
    EXPECT_EQ(server.RequestCount(), 0);

    // A failure that waits for a decision does not end the stream; the retry does, once done.
    AssetLoader::Release();
    h.Step();
    WriteChain("b2");
    LoopbackFault missing;
    missing.status = 404;
    // Only the first GET of b is answered with 404; the one made by the retry gets the real file.
    missing.count = 1;
    server.SetFault("/AssetBundles/1/Linux/b.bundle", missing);
    ASSERT_EQ(Init(), std::nullopt);
    std::function<void()> retry;
    completed = false;
    bool failed = false;
    AssetLoader::DownloadAsObservable("a", [&](const AssetBundleException&, auto r, auto, auto) {
        retry = r;
    }).Subscribe([](float) {}, [&](std::exception_ptr) { failed = true; }, [&] { completed = true; });
    ASSERT_TRUE(Run([&] { return bool(retry); }));
    // Twenty frames without a decision: the stream must neither end nor fail while the handler's
    // question is open.
    Run([] { return false; }, 20);
    EXPECT_FALSE(completed || failed);
    retry();
    ASSERT_TRUE(Run([&] { return completed; }));
    EXPECT_FALSE(failed);
}

TEST_F(AssetLoaderTest, TheCacheIsClearedAroundWhatIsLoaded) {
    WriteChain();
    ASSERT_EQ(Init(), std::nullopt);
    auto a = LoadText("a");
    ASSERT_TRUE(Run([&] { return a->Done(); }));
    ASSERT_EQ(CacheEntries(), 3u);
    EXPECT_EQ(AssetLoader::ClearCache(), 0) << "all three are loaded";
    AssetLoader::UnloadAsset("a");
    // b rebuilt: its old file is the only one the new manifest no longer names.
    AssetLoader::Release();
    h.Step();
    WriteChain("b2");
    ASSERT_EQ(Init(), std::nullopt);
    // The files of a and c are current, but a needs b, whose cached file no longer matches the
    // manifest, so exactly b's new size is missing.
    EXPECT_EQ(AssetLoader::GetDownloadSize({"a", "c"}), int64_t(fs::file_size(linux / "b.bundle")));
    // With true only the files that the manifest no longer names are removed, here the old b. The
    // plain call then takes a and c as well, since nothing is loaded any more: 3 files, then 2,
    // then 0.
    EXPECT_EQ(AssetLoader::ClearCache(true), 1);
    EXPECT_EQ(CacheEntries(), 2u);
    EXPECT_EQ(AssetLoader::ClearCache(), 2);
    EXPECT_EQ(CacheEntries(), 0u);
}

TEST_F(AssetLoaderTest, NoStallLimitAtZeroSeconds) {
    // Zero switches the stall check off. Taken as a limit of no length, it would end the transfer
    // in its first quiet frame.
    Configure(0);
    WriteTree(linux, {{"a"}});
    const auto size = int64_t(fs::file_size(linux / "a.bundle"));
    Gate("a.bundle");
    ASSERT_EQ(Init(), std::nullopt);
    auto a = LoadText("a");
    h.Step(2);
    ASSERT_TRUE(server.WaitGatedAnswers(1, 5));
    server.OpenGate(size / 2);
    h.Step(1200);  // 20 s of game time without a byte
    EXPECT_FALSE(a->Done());
    // More than the half that is still missing, so the transfer can run to its end.
    server.OpenGate(size);
    ASSERT_TRUE(Run([&] { return a->Done(); }));
    EXPECT_EQ(a->values.size(), 1u);
}

TEST_F(AssetLoaderTest, TheOlderLoaderJudgesAFailedTransferByItsErrorText) {
    WriteTree(linux, {{"a"}, {"ghost"}});
    fs::remove(linux / "ghost.bundle");
    // The facade does not choose this loader, so the test makes it, calls it directly and releases
    // it again at the end.
    auto* www = AssetLoaderFromWWW::CreateInstance();
    EXPECT_EQ(AssetLoaderFromWWW::CreateInstance(), www) << "one instance";
    EXPECT_EQ(www->gameObject()->name(), "Zelk.AssetBundle.AssetLoaderFromWWW");
    bool ready = false;
    www->Initialize([&] { ready = true; }, nullptr);
    ASSERT_TRUE(Run([&] { return ready; }));
    std::optional<ErrorType> error;
    std::string text;
    auto ignore = [](const AssetBundleException&, auto, auto, auto i) { i(); };
    www->Load<Engine::TextAsset>(
        "ghost", false, [](Engine::TextAsset*) {},
        [&](const AssetBundleException& e) { error = e.GetErrorType(); }, ignore);
    www->Load<Engine::TextAsset>(
        "A", false, [&](Engine::TextAsset* t) { text = t->text(); }, nullptr, ignore);
    ASSERT_TRUE(Run([&] { return error && !text.empty(); }));
    // The same 404 is Null with the loader the facade uses, as AFailedBundleWaitsForTheDecision
    // expects.
    EXPECT_EQ(*error, ErrorType::NotFound) << "an HTTP error has an error text";
    www->Release();
    h.Step();
    EXPECT_EQ(AssetLoaderFromWWW::Instance(), nullptr);
}

TEST(AssetLoaderVariantsTest, TheSuffixMovesFromTheFirstSegmentToTheLastThenTheNextVariant) {
    std::vector<std::string> variants{"hd", "sd"};
    std::vector<std::string> attempts{"ui/icon"};
    int index = 0;
    // Feeds each path back in as the one that failed, as a failing load would. A variant takes
    // three attempts, and the index moves on with the plain path that closes them. Two variants
    // therefore give 1 + 2 * 3 = 7 attempts, and the walk ends with index 2.
    while (index < int(variants.size())) {
        int next = index;
        attempts.push_back(
            AssetLoaderFromResources::NextVariantPath(attempts.back(), variants[size_t(index)], index, next));
        index = next;
    }
    EXPECT_EQ(attempts, (std::vector<std::string>{"ui/icon", "ui.hd/icon", "ui/icon.hd", "ui/icon",
                                                  "ui.sd/icon", "ui/icon.sd", "ui/icon"}));
    // A variant becomes part of a path, so one that contains separators or nothing at all is
    // refused. A refused list is not stored either, as the last line checks.
    EXPECT_THROW(AssetLoader::SetVariants(std::vector<std::string>{"hd/../x"}), ArgumentException);
    EXPECT_THROW(AssetLoader::SetVariants(std::vector<std::string>{""}), ArgumentException);
    EXPECT_FALSE(AssetLoader::Variants());
}

TEST_F(AssetLoaderTest, ScenesOfBundlesComeAndGoWithTheirHold) {
    EXPECT_EQ(AssetLoader::CachedAssetList(), nullptr) << "no back end yet, and none made by asking";
    EXPECT_EQ(AssetLoaderFromWebRequest::Instance(), nullptr);
    // The bundle is built by hand because it holds a scene and not a text. The manifest has to
    // carry the size and hash of exactly these bytes, or the check after the download would refuse
    // them.
    Engine::BundleWriter w("scenes/room");
    std::string error;
    w.Add(Engine::AssetKind::Scene, "Room.json", R"({"objects": [{"name": "Lamp"}]})", error);
    const std::string bytes = w.Finish();
    fs::create_directories(linux / "scenes");
    std::ofstream(linux / "scenes/room.bundle", std::ios::binary) << bytes;
    CustomAssetBundleManifest m;
    m.Add("scenes/room", {}, Engine::Hash128::Compute(bytes), int64_t(bytes.size()), false);
    m.Save((linux / "CustomLinuxManifest").string());
    ASSERT_EQ(Init(), std::nullopt);

    bool loaded = false;
    AssetLoader::LoadSceneAsObservable("scenes/Room").Subscribe([&](Engine::Rx::Unit) { loaded = true; });
    ASSERT_TRUE(Run([&] { return loaded; }));
    ASSERT_TRUE(Engine::SceneManager::GetSceneByName("Room"))
        << "the scene named like the last segment, added";
    EXPECT_EQ(CountOf("scenes/room"), 1) << "held while the scene is in use";
    bool unloaded = false;
    AssetLoader::UnloadScene("scenes/Room", true, [&] { unloaded = true; });
    ASSERT_TRUE(Run([&] { return unloaded; }));
    EXPECT_FALSE(Engine::SceneManager::GetSceneByName("Room"));
    EXPECT_TRUE(AssetLoader::CachedAssetList()->empty());

    // A scene its bundle does not hold is no success.
    std::optional<ErrorType> missing;
    // The facade's call takes the scene name from the bundle's last segment. To ask for a name the
    // bundle does not hold, the test goes to the back end, where the two are separate arguments.
    AssetLoaderFromWebRequest::Instance()->LoadScene(
        "scenes/room", "Cellar", Engine::LoadSceneMode::Additive, nullptr,
        [&](const AssetBundleException& e) { missing = e.GetErrorType(); });
    ASSERT_TRUE(Run([&] { return missing.has_value(); }));
    EXPECT_TRUE(AssetLoader::CachedAssetList()->empty()) << "and its hold given back";
}

TEST_F(AssetLoaderTest, AStalledManifestTimesOut) {
    Configure(0.5f);
    WriteTree(linux, {{"a"}});
    // This gate is never opened, so no byte arrives and the stall limit of 0.5 s ends the request
    // after about 30 frames.
    Gate("CustomLinuxManifest");
    EXPECT_EQ(Init(), ErrorType::Timeout);
}

TEST_F(AssetLoaderTest, TricklesEndAtTheOverallLimitAsTimeoutsThatSaySo) {
    // These limits belong to the whole process, so the values found here are put back at the end
    // of the test; left at 0.5 s they would cut off transfers in later tests.
    const auto saved = std::make_tuple(Engine::Web::TransferLimits::BaseSeconds,
                                       Engine::Web::TransferLimits::MinBytesPerSecond,
                                       Engine::Web::TransferLimits::UnknownSizeSeconds);
    Engine::Web::TransferLimits::BaseSeconds = 0.5f;
    Engine::Web::TransferLimits::MinBytesPerSecond = 0;  // 0.5 s whatever the size
    Engine::Web::TransferLimits::UnknownSizeSeconds = 0.5f;
    std::vector<std::string> warnings;
    const int listener = Engine::Log::AddListener([&](Engine::LogLevel level, std::string_view m) {
        if (level == Engine::LogLevel::Warning) warnings.emplace_back(m);
    });
    auto saidLimit = [&] {
        // A stall and the overall limit both end as Timeout. Only the text of the warning tells
        // which of the two struck.
        for (const auto& w : warnings)
            if (w.find("overall limit of 0.5 seconds") != std::string::npos) return true;
        return false;
    };
    Configure(10);  // the stall limit is far: bytes keep coming
    WriteTree(linux, {{"a", {}, std::string(200, 'q')}});
    Engine::Testing::LoopbackFault trickle;
    trickle.trickleSeconds = 0.05;  // each file would take seconds of wall time

    // Frames of fixed length, as fast as they run: the game-time limit ends each transfer.
    server.SetFault("/AssetBundles/1/Linux/CustomLinuxManifest", trickle);
    bool done = false;
    std::optional<ErrorType> manifest;
    AssetLoader::Initialize([&] { done = true; },
                            [&](const AssetBundleException& e) {
                                done = true;
                                manifest = e.GetErrorType();
                            });
    EXPECT_TRUE(h.StepUntil([&] { return done; }, 60));
    EXPECT_EQ(manifest, ErrorType::Timeout);
    EXPECT_TRUE(saidLimit());

    // Emptied, so that the warning about the manifest cannot pass for the one expected about the
    // bundle.
    warnings.clear();
    server.ClearFaults();
    // The manifest has to arrive at full speed this time, so the trickle is put on the bundle only
    // after Init.
    ASSERT_EQ(Init(), std::nullopt);
    server.SetFault("/AssetBundles/1/Linux/a.bundle", trickle);
    Scripted ignore{{"ignore"}};
    auto a = LoadText("a", ignore.Handler());
    EXPECT_TRUE(h.StepUntil([&] { return a->Done(); }, 60));
    EXPECT_EQ(a->error, ErrorType::Timeout);
    EXPECT_TRUE(saidLimit());
    EXPECT_FALSE(AnyPartFile());
    // The listener writes into a local vector, so it must be gone before the test returns.
    Engine::Log::RemoveListener(listener);
    std::tie(Engine::Web::TransferLimits::BaseSeconds, Engine::Web::TransferLimits::MinBytesPerSecond,
             Engine::Web::TransferLimits::UnknownSizeSeconds) = saved;
}

TEST_F(AssetLoaderTest, ABundleWhoseManifestHashIsAllZerosIsRefusedWithoutATransfer) {
    WriteTree(linux, {{"a", {}, "unchecked"}, {"b"}});
    // The manifest names "a" with no hash to check it by.
    CustomAssetBundleManifest manifest;
    // The size given is the true one, which leaves the hash as the only ground for refusing this
    // bundle.
    manifest.Add("a", {}, Engine::Hash128{}, int64_t(fs::file_size(linux / "a.bundle")), false);
    manifest.Add("b", {}, Engine::Hash128::Compute(BundleBytes({"b"})),
                 int64_t(fs::file_size(linux / "b.bundle")), false);
    std::string error;
    ASSERT_TRUE(manifest.Save((linux / "CustomLinuxManifest").string(), &error)) << error;
    std::vector<std::string> warnings;
    const int listener = Engine::Log::AddListener([&](Engine::LogLevel level, std::string_view m) {
        if (level == Engine::LogLevel::Warning) warnings.emplace_back(m);
    });
    ASSERT_EQ(Init(), std::nullopt);
    // Ignore lets the queue go on to b. Without a handler the refusal would be critical and take b
    // down as well.
    Scripted ignore{{"ignore"}};
    auto a = LoadText("a", ignore.Handler());
    auto b = LoadText("b");
    ASSERT_TRUE(Run([&] { return a->Done() && b->Done(); }));
    Engine::Log::RemoveListener(listener);
    EXPECT_EQ(a->error, ErrorType::Null);
    EXPECT_EQ(b->error, std::nullopt);
    EXPECT_EQ(BundleGets(), std::vector<std::string>{"b.bundle"});
    bool said = false;
    for (const auto& w : warnings) said = said || w.find("hash is all zeros") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(AssetLoaderTest, LoadCompletedComesOnceInTheFirstFrameWithNothingLeftToLoad) {
    WriteChain();
    ASSERT_EQ(Init(), std::nullopt);
    auto a = LoadText("a");
    int units = 0;
    bool completed = false, deliveredBefore = false;
    // The load above is still deferred when this subscribes. It has to count as something left to
    // load, or the unit would come at once.
    AssetLoader::LoadCompletedAsObservable().Subscribe(
        [&](Engine::Rx::Unit) {
            ++units;
            // Read inside the callback, because the order matters: the load must have ended before
            // the unit comes, and a check after Run could not tell.
            deliveredBefore = a->Done() && !AssetLoader::IsLoading();
        },
        [](std::exception_ptr) {}, [&] { completed = true; });
    h.Step();
    EXPECT_EQ(units, 0) << "the chain is still on its way";
    ASSERT_TRUE(Run([&] { return completed; }));
    // Three more frames, in which a second unit would show itself.
    h.Step(3);
    EXPECT_EQ(units, 1);
    EXPECT_TRUE(deliveredBefore);
}

TEST_F(AssetLoaderTest, TheEnginesManifestBundleIsAskedForWithATimeStamp) {
    Engine::BundleWriter w("Linux");
    std::string why;
    // An asset of the name that LoadAsset asks for below, with an empty bundle list: enough to
    // prove that the bundle arrived and can be read.
    ASSERT_TRUE(w.Add(Engine::AssetKind::DataAsset,
                      std::string(Engine::AssetBundleManifest::AssetName) + ".json",
                      R"({"type": "Engine.AssetBundleManifest", "fields": {"bundles": []}})", why))
        << why;
    fs::create_directories(linux);
    std::ofstream(linux / "Linux", std::ios::binary) << w.Finish();
    auto* loader = AssetLoaderFromWebRequest::CreateInstance();
    const std::string base = server.BaseUrl() + "/AssetBundles/1/Linux/";
    Engine::AssetBundle* got = nullptr;
    std::optional<ErrorType> error;
    loader->LoadManifest(
        base + "Linux", [&](Engine::AssetBundle* b) { got = b; }, nullptr);
    loader->LoadManifest(base + "Gone", nullptr,
                         [&](const AssetBundleException& e) { error = e.GetErrorType(); });
    ASSERT_TRUE(Run([&] { return got && error; }));
    EXPECT_EQ(*error, ErrorType::Null) << "an HTTP error yields no bundle";
    EXPECT_NE(got->LoadAsset<Engine::AssetBundleManifest>(Engine::AssetBundleManifest::AssetName), nullptr);
    std::vector<std::string> targets;
    // The target is the request with its query, where the stamp stands. Both requests are checked,
    // so the stamp must also be there when the file is missing.
    for (const auto& r : server.Requests()) targets.push_back(r.target);
    ASSERT_EQ(targets.size(), 2u);
    for (const std::string& t : targets) {
        const size_t at = t.find("?t=");
        ASSERT_NE(at, std::string::npos) << t;
        // Skips the three characters of "?t=". What follows must be 14 digits and nothing more, so
        // no further parameter may come after the stamp.
        const std::string stamp = t.substr(at + 3);
        EXPECT_EQ(stamp.size(), 14u) << t;
        EXPECT_TRUE(std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; }))
            << t;
    }
    got->Unload(true);
}

TEST_F(AssetLoaderTest, ABundleGivenBackWhileItDownloadsIsUnloadedWhenItArrives) {
    WriteTree(linux, {{"a"}, {"b"}});
    const auto size = int64_t(fs::file_size(linux / "a.bundle"));
    Gate("a.bundle");
    ASSERT_EQ(Init(), std::nullopt);
    auto a = LoadText("a");
    auto b = LoadText("b");
    h.Step(2);
    // Makes sure that a is really being transferred. Given back earlier, it would be a queued
    // request and not an open download.
    ASSERT_TRUE(server.WaitGatedAnswers(1, 5));
    // This was the only hold on a, but the transfer goes on, and b still waits its turn behind it.
    AssetLoader::UnloadAsset("a");
    Engine::Trace::CaptureBegin();
    server.OpenGate(size);
    // Since b is fetched after a, the end of b also means that a has arrived and been dealt with.
    ASSERT_TRUE(Run([&] { return b->Done(); }));
    EXPECT_EQ(b->values, std::vector<std::string>{"text"});
    EXPECT_EQ(a->terminals, 0) << "its holder gave it back: nobody is called";
    EXPECT_TRUE(a->values.empty());
    EXPECT_EQ(Engine::AssetBundle::FindLoaded("a"), nullptr);
    // FindLoaded would also give null if a had never been loaded. The trace event shows that it
    // was loaded on arrival and then unloaded.
    bool unloaded = false;
    for (const auto& e : Engine::Trace::CaptureEnd())
        unloaded = unloaded || (e["event"] == "bundleUnloaded" && e["name"] == "a");
    EXPECT_TRUE(unloaded);
    ASSERT_EQ(AssetLoader::CachedAssetList()->size(), 1u);
    EXPECT_EQ(AssetLoader::CachedAssetList()->front()->AssetBundleName(), "b");
}
