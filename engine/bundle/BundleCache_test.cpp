/*
 * Runs the bundle cache through real downloads from a loopback server and checks what is left on
 * disk after each. The fixture points the cache root into a temporary folder and serves one bundle
 * whose hash is its version; Fetch then steps the engine until the download ends. Faults come from
 * two sides: the server cuts, corrupts, stalls or stretches its answers, and a faulty file system
 * put in place for a scope makes disk calls fail. Request counts tell a cache hit from a new
 * download, and CacheFiles shows whether an entry or a part was left.
 */
#include "engine/bundle/BundleCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleDownload.h"
#include "engine/bundle/TextAsset.h"
#include "engine/platform/FileUtil.h"
#include "engine/web/TransferLimits.h"
#include "engine/web/WebRequest.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/LoopbackServer.h"

using namespace Engine;
using Testing::FaultyFileSystem;
using Testing::FileOp;
using Testing::LoopbackFault;
namespace fs = std::filesystem;

namespace {

// The generator has a fixed seed, so the same name and payload give the same data in each run. The
// failure check is an EXPECT because the ASSERT macros cannot be used in a function that returns a
// value.
std::string MakeBundle(const std::string& name, size_t payload = 20000) {
    BundleWriter w(name);
    std::string error;
    // Incompressible, so the file is as long as the payload and faults can cut inside it.
    std::mt19937 rng(7);
    std::string data;
    for (size_t i = 0; i < payload; ++i) data += char(rng());
    EXPECT_TRUE(w.Add(AssetKind::Text, "data.txt", data, error));
    return w.Finish();
}

// Every file under the cache root, relative to it.
std::vector<std::string> CacheFiles() {
    std::vector<std::string> out;
    std::error_code ec;
    // A root that was not created yet gives an empty list, so tests can expect "no files" without
    // making the folder first.
    if (!fs::exists(BundleCache::Root())) return out;
    // Parts are listed along with entries. The order is unspecified, which is fine while tests
    // compare against at most one name.
    for (auto& e : fs::recursive_directory_iterator(BundleCache::Root(), ec))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), BundleCache::Root()).string());
    return out;
}

// Each test gets its own harness, server and bundle, but the cache root is process-wide and has to
// be set and put back around the test.
class BundleCacheTest : public ::testing::Test {
protected:
    // The order matters: the version is computed from the bundle's bytes, as Commit will check it,
    // and the address is asked for only once the server has started.
    void SetUp() override {
        BundleCache::SetRoot(h.TempDir() + "/cache");
        bundle = MakeBundle("stage");
        version = Hash128::Compute(bundle);
        server.Serve("/b/stage.bundle", bundle);
        ASSERT_TRUE(server.Start());
        url = server.BaseUrl() + "/b/stage.bundle";
    }
    // An empty root means the default again, so the temporary folder does not leak into tests that
    // run later in this process.
    void TearDown() override { BundleCache::SetRoot(""); }

    // The number of turns is bounded, so a download that hangs fails the EXPECT below instead of
    // blocking the run. The download is returned even then, and callers can still print its error.
    std::unique_ptr<BundleDownload> Fetch(BundleDownload::Options o) {
        auto d = BundleDownload::Get(url, o);
        for (int i = 0; i < 2000 && !d->IsDone(); ++i) {
            Web::WebRequest::WaitForActivity(20);
            h.Step();
        }
        EXPECT_TRUE(d->IsDone());
        return d;
    }
    // Gives both version and size, so a wrong length can be told from a wrong hash; tests change
    // single fields from here.
    BundleDownload::Options Checked() const {
        BundleDownload::Options o;
        o.version = version;
        o.expectedSize = int64_t(bundle.size());
        return o;
    }
    // The ASSERT leaves only this helper; the calling test carries on. 20000 is the default
    // payload of MakeBundle.
    void ExpectLoaded(BundleDownload& d) {
        AssetBundle* b = d.GetAssetBundle();
        ASSERT_TRUE(b) << d.Error();
        EXPECT_EQ(b->LoadAsset<TextAsset>("data")->text().size(), 20000u);
        b->Unload(true);
    }

    // Declared before the server and therefore destroyed after it.
    Testing::EngineHarness h;
    Testing::LoopbackServer server;
    std::string bundle, url;
    Hash128 version;
};

}  // namespace

TEST_F(BundleCacheTest, ADownloadIsStoredUnderHashNamesAndServedFromTheCacheNextTime) {
    auto first = Fetch(Checked());
    EXPECT_FALSE(first->FromCache());
    EXPECT_EQ(first->DownloadProgress(), 1.0f);
    ExpectLoaded(*first);
    EXPECT_TRUE(BundleCache::IsVersionCached(url, version));
    // Comparing the whole list also proves that no part was left beside the entry.
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{BundleCache::UrlFolder(url) + "/" + version.ToString()});
    EXPECT_EQ(BundleCache::SizeOnDisk(), bundle.size());

    auto second = BundleDownload::Get(url, Checked());
    EXPECT_FALSE(second->IsDone()) << "a cache hit completes at the pump, not inside Get";
    h.Step();
    ASSERT_TRUE(second->IsDone());
    EXPECT_TRUE(second->FromCache());
    ExpectLoaded(*second);
    // Still 1 after two loads: the second one did not go to the server.
    EXPECT_EQ(server.RequestCount(), 1);
}

TEST_F(BundleCacheTest, ACallbackMayDestroyAnotherCacheHitOfTheSamePump) {
    // Fills the cache, so that both downloads below are hits and finish in the same Step.
    ExpectLoaded(*Fetch(Checked()));
    auto first = BundleDownload::Get(url, Checked());
    auto second = BundleDownload::Get(url, Checked());
    bool firstDone = false;
    first->OnDone([&](BundleDownload& d) {
        firstDone = true;
        d.GetAssetBundle()->Unload(true);
        // Destroys the other download while the pump that is to complete it is still running; the
        // pump must cope with its disappearance.
        second.reset();
    });
    h.Step();
    // Without this check the test would also pass if the callback had not run at all.
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(second);
}

// Each case expects exactly one of the three error kinds, then fetches again without the fault to
// show that the bad answer left nothing that gets in the way.
TEST_F(BundleCacheTest, BadAnswersAreNeverStoredAndTheNextRunFetchesAgain) {
    struct Case {
        const char* what;
        LoopbackFault fault;
        bool network, http, content;
    };
    LoopbackFault cut;
    cut.cutAfterBytes = 5000;
    // The length stays right here, so only the hash can give this one away.
    LoopbackFault corrupt;
    corrupt.corrupt = true;
    LoopbackFault longer;
    longer.replaceBody = true;
    longer.body = bundle + "tail";
    LoopbackFault shorter;
    shorter.replaceBody = true;
    shorter.body = bundle.substr(0, bundle.size() - 1);
    LoopbackFault error500;
    error500.status = 500;
    error500.replaceBody = true;
    error500.body = "<html><body>Internal Server Error</body></html>";
    const Case cases[] = {
        {"cut connection", cut, true, false, false},
        {"same-length corrupted file", corrupt, false, false, true},
        {"longer file", longer, false, false, true},
        {"shorter file", shorter, false, false, true},
        {"500 with an HTML body", error500, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackFault fault = c.fault;
        // The fault hits one request only; the second Fetch of the same case gets the true bundle.
        fault.count = 1;
        server.SetFault("/b/stage.bundle", fault);
        const int before = server.RequestCount();
        auto bad = Fetch(Checked());
        EXPECT_EQ(bad->IsNetworkError(), c.network) << bad->Error();
        EXPECT_EQ(bad->IsHttpError(), c.http) << bad->Error();
        EXPECT_EQ(bad->IsContentError(), c.content) << bad->Error();
        EXPECT_FALSE(bad->GetAssetBundle());
        EXPECT_FALSE(BundleCache::IsVersionCached(url, version));
        // IsVersionCached looks at the final name alone, while this also finds a part that was
        // left behind.
        EXPECT_TRUE(CacheFiles().empty()) << "no entry and no .part";

        auto good = Fetch(Checked());
        EXPECT_FALSE(good->FromCache());
        ExpectLoaded(*good);
        EXPECT_EQ(server.RequestCount(), before + 2);
        // Otherwise the entry just stored would answer the next case from the cache, and its fault
        // would go unused.
        EXPECT_TRUE(BundleCache::ClearCache());
    }
}

TEST_F(BundleCacheTest, ADamagedEntryIsDroppedAndFetchedAgain) {
    ExpectLoaded(*Fetch(Checked()));
    const std::string path = BundleCache::EntryPath(url, version);
    {
        // Opening for both reading and writing keeps the content, so the file's length does not
        // change and the size check in Open passes; the hash has to find the damage.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('\0');
    }
    auto again = Fetch(Checked());
    EXPECT_FALSE(again->FromCache());
    ExpectLoaded(*again);
    EXPECT_EQ(server.RequestCount(), 2);
    std::string bytes;
    std::error_code ec;
    // Read hashes the file again, so success here means the fresh copy matches its version.
    EXPECT_TRUE(BundleCache::Read(url, version, bytes, ec)) << "stored whole again";
}

// A disk that refuses is no error of the download: the three error kinds stay false, CacheError
// says what happened, and the bundle still loads.
TEST_F(BundleCacheTest, DiskFailuresLeaveNoEntryButTheBundleStillLoads) {
    struct Case {
        const char* what;
        FileOp op;
        std::errc error;
    };
    // The bundle is smaller than WriteStep, so its bytes stay in memory until Commit flushes them;
    // even the disk-full case therefore strikes in Commit. With no folder, Begin fails and there
    // is no writer at all.
    const Case cases[] = {
        {"disk full", FileOp::Append, std::errc::no_space_on_device},
        {"fsync", FileOp::Sync, std::errc::io_error},
        {"rename", FileOp::Rename, std::errc::io_error},
        {"no folder", FileOp::CreateFolders, std::errc::permission_denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyFileSystem faulty;
        faulty.Fail(c.op, c.error);
        {
            // Replaces the current file system up to the closing brace; the checks after it see
            // the real disk again.
            ScopedFileSystem scope(faulty);
            auto d = Fetch(Checked());
            EXPECT_FALSE(d->IsNetworkError() || d->IsHttpError() || d->IsContentError()) << d->Error();
            EXPECT_FALSE(d->CacheError().empty());
            ExpectLoaded(*d);
        }
        EXPECT_FALSE(BundleCache::IsVersionCached(url, version));
        EXPECT_TRUE(CacheFiles().empty()) << "no entry and no .part";
    }
}

TEST_F(BundleCacheTest, WithoutAVersionNothingIsCachedAndFileUrlsWork) {
    // With no version there is no key to store the bundle under, so the root stays empty.
    auto d = Fetch({});
    ExpectLoaded(*d);
    EXPECT_TRUE(CacheFiles().empty());

    const std::string path = h.TempDir() + "/local.bundle";
    fs::create_directories(h.TempDir());
    std::ofstream(path, std::ios::binary) << bundle;
    auto local = BundleDownload::Get("file://" + path, {});
    for (int i = 0; i < 200 && !local->IsDone(); ++i) h.Step();
    ASSERT_TRUE(local->IsDone());
    ExpectLoaded(*local);

    auto missing = BundleDownload::Get("file://" + path + ".none", {});
    for (int i = 0; i < 200 && !missing->IsDone(); ++i) h.Step();
    // A missing local file is reported as a network error, the same kind as a cut connection.
    EXPECT_TRUE(missing->IsNetworkError());
    EXPECT_FALSE(missing->GetAssetBundle());
}

TEST_F(BundleCacheTest, AbortLeavesNothingAndClearingKeepsWhatIsAsked) {
    LoopbackFault stall;
    stall.stallAfterBytes = 1000;
    server.SetFault("/b/stage.bundle", stall);
    auto d = BundleDownload::Get(url, Checked());
    // Steps until the first 1000 bytes are in, so that the abort hits a download with a part
    // already begun. The progress checks below confirm that it is midway.
    for (int i = 0; i < 50 && d->BytesReceived() < 1000; ++i) {
        Web::WebRequest::WaitForActivity(20);
        h.Step();
    }
    EXPECT_GT(d->DownloadProgress(), 0.0f);
    EXPECT_LT(d->DownloadProgress(), 1.0f);
    d->Abort();
    // No Step in between: Abort takes effect at once, and the part is gone by the next line.
    EXPECT_TRUE(d->IsDone() && d->IsNetworkError());
    EXPECT_TRUE(CacheFiles().empty());
    server.ClearFaults();

    ExpectLoaded(*Fetch(Checked()));
    const Hash128 other = Hash128::Compute("other");
    // An entry made by hand for a second URL. ClearExcept goes by names, so it needs no real
    // bundle inside.
    fs::create_directories(BundleCache::Root() + "/" + BundleCache::UrlFolder("http://x/other"));
    std::ofstream(BundleCache::EntryPath("http://x/other", other)) << "other";
    std::ofstream(BundleCache::Root() + "/unrelated.txt") << "not ours";
    // Counts just that second entry; "unrelated.txt" has no hash name and is neither removed nor
    // counted.
    EXPECT_EQ(BundleCache::ClearExcept({{url, version}}), 1);
    EXPECT_TRUE(BundleCache::IsVersionCached(url, version));
    EXPECT_FALSE(BundleCache::IsVersionCached("http://x/other", other));
    EXPECT_EQ(BundleCache::ClearOtherCachedVersions(url, version), 0);
    EXPECT_TRUE(BundleCache::ClearCache());
    EXPECT_FALSE(BundleCache::IsVersionCached(url, version));
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{"unrelated.txt"});
}

TEST_F(BundleCacheTest, PlantedEntriesAreDroppedUnreadAndFetchedAgain) {
    fs::create_directories(h.TempDir());
    const std::string outside = h.TempDir() + "/outside.bundle";
    std::ofstream(outside, std::ios::binary) << bundle;
    struct Case {
        const char* what;
        std::function<void(const std::string& entry)> plant;
    };
    // The first link leads to bytes with the right hash, so a content check alone would accept it.
    // The device has no end, and the last file is far longer than the expected size; both must be
    // refused before they are read.
    const Case cases[] = {
        {"a link to a good copy outside", [&](const std::string& e) { fs::create_symlink(outside, e); }},
        {"a link to an endless device", [](const std::string& e) { fs::create_symlink("/dev/zero", e); }},
        {"a huge file",
         [](const std::string& e) {
             std::ofstream(e, std::ios::binary) << "x";
             // Extends the file to 64 MiB with zeros, so the test does not have to write them
             // itself.
             fs::resize_file(e, uint64_t(64) << 20);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(BundleCache::ClearCache());
        const std::string entry = BundleCache::EntryPath(url, version);
        fs::create_directories(fs::path(entry).parent_path());
        c.plant(entry);
        const int before = server.RequestCount();
        // More than an entry may hold and its assets need, far less than the planted file.
        FaultyFileSystem faulty;
        // The budget covers a normal download and load. A read that ran on into the planted file
        // would use it up, and Injected() would no longer be 0.
        faulty.FailReadsAfter(4 * bundle.size());
        {
            ScopedFileSystem scope(faulty);
            auto d = Fetch(Checked());
            EXPECT_FALSE(d->FromCache());
            ExpectLoaded(*d);
        }
        EXPECT_EQ(faulty.Injected(), 0) << "read past what the entry may hold";
        EXPECT_EQ(server.RequestCount(), before + 1);
        // symlink_status looks at the entry itself; a link to a regular file would pass a plain
        // is_regular_file(entry).
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry))) << "stored as a file of its own";
        EXPECT_EQ(fs::file_size(entry), bundle.size());
    }
    std::string kept;
    std::error_code ec;
    ASSERT_TRUE(FileUtil::ReadFile(outside, kept, ec));
    EXPECT_EQ(kept, bundle) << "what a link pointed at is untouched";
}

// Here the link stands in for the whole URL folder, not for one entry, and the files behind it
// have valid cache names. If any call followed the link, they would be listed, counted,
// overwritten or deleted.
TEST_F(BundleCacheTest, ALinkPlantedInTheRootIsRemovedNeverFollowed) {
    // Outside the root, files named as the cache names its own.
    const fs::path outside = fs::path(h.TempDir()) / "outside";
    fs::create_directories(outside);
    const Hash128 other = Hash128::Compute("other");
    std::ofstream(outside / version.ToString()) << "precious";
    std::ofstream(outside / other.ToString()) << "precious too";
    // ClearCache deletes names ending in ".part", so this file would go if the link were followed.
    std::ofstream(outside / (version.ToString() + ".1.0.part")) << "a part";
    const auto outsideFiles = [&] {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(outside)) names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted before the two lists are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = outsideFiles();
    const fs::path link = fs::path(BundleCache::Root()) / BundleCache::UrlFolder(url);
    const auto plant = [&] {
        fs::create_directories(BundleCache::Root());
        // Clears away whatever an earlier step left, be it a link or the real folder made by the
        // download. remove_all does not follow a link, so the files outside survive it.
        fs::remove_all(link);
        fs::create_directory_symlink(outside, link);
    };

    plant();
    EXPECT_FALSE(BundleCache::IsVersionCached(url, version));
    EXPECT_TRUE(BundleCache::CachedVersions(url).empty());
    EXPECT_EQ(BundleCache::SizeOnDisk(), 0u);
    EXPECT_FALSE(BundleCache::Remove(url, other));
    EXPECT_EQ(BundleCache::ClearOtherCachedVersions(url, version), 0);
    // Begin removes the link and makes a real folder in its place, which the next checks confirm.
    auto d = Fetch(Checked());
    EXPECT_FALSE(d->FromCache());
    ExpectLoaded(*d);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_TRUE(BundleCache::IsVersionCached(url, version)) << "stored in a real folder of its own";

    plant();
    // The link itself is the one thing removed and counted.
    EXPECT_EQ(BundleCache::ClearExcept({}), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    plant();
    EXPECT_TRUE(BundleCache::ClearCache());
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(outsideFiles(), before);
    // The list of names would not show an overwritten file, so the content is checked as well.
    std::ifstream in(outside / version.ToString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
}

TEST_F(BundleCacheTest, ADownloadEndsAtTheSizeItMayHave) {
    const int64_t savedCap = Web::TransferLimits::MaxBundleBytes;
    // The cap is a process-wide setting, restored on the last line. The loop uses EXPECT only,
    // because a failing ASSERT would return early and leave the low cap to later tests.
    Web::TransferLimits::MaxBundleBytes = 100000;
    BundleDownload::Options unknown = Checked();
    unknown.expectedSize = -1;
    BundleDownload::Options beyond = Checked();
    // One byte over the cap, so the request must be refused before it is sent; its case expects 0
    // requests.
    beyond.expectedSize = 100001;
    const LoopbackFault endless = Testing::EndlessAnswer(int64_t(8) << 20), huge = Testing::HugeAnswer(),
                        endlessPage = Testing::EndlessAnswer(int64_t(8) << 20, 404);
    struct Case {
        const char* what;
        std::optional<LoopbackFault> fault;
        BundleDownload::Options options;
        int64_t mostBytes;  // received at most
        const char* error;
        bool content, http;
        int requests;
    };
    // With the size unknown, the download can stop only after the cap is passed, so up to 65,536
    // bytes beyond 100,000 are allowed, 165,536 in all. Where the announced length or the status
    // already decides, no body byte may be counted.
    const Case cases[] = {
        {"endless answer, size unknown", endless, unknown, 100000 + 65536, "largest bundle accepted (100000",
         true, false, 1},
        {"huge announced length", huge, Checked(), 0, "longer than the expected", true, false, 1},
        {"endless error page", endlessPage, Checked(), 0, "HTTP 404", false, true, 1},
        {"expected size beyond the largest", std::nullopt, beyond, 0, "beyond the largest bundle accepted",
         true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.ClearFaults();
        if (c.fault) server.SetFault("/b/stage.bundle", *c.fault);
        const int before = server.RequestCount();
        auto d = Fetch(c.options);
        EXPECT_EQ(d->IsContentError(), c.content);
        EXPECT_EQ(d->IsHttpError(), c.http);
        EXPECT_NE(d->Error().find(c.error), std::string::npos) << d->Error();
        EXPECT_LE(d->BytesReceived(), c.mostBytes);
        EXPECT_FALSE(d->GetAssetBundle());
        EXPECT_EQ(server.RequestCount(), before + c.requests);
        EXPECT_TRUE(CacheFiles().empty()) << "no entry and no .part";
    }
    Web::TransferLimits::MaxBundleBytes = savedCap;
}

TEST_F(BundleCacheTest, AnOverallDeadlineEndsATrickleAndSaysSo) {
    LoopbackFault trickle;
    trickle.trickleSeconds = 0.01;  // the whole file would take minutes
    server.SetFault("/b/stage.bundle", trickle);
    struct Case {
        float deadline;  // option (-1: the default for the size)
        double seconds;  // when it ends, in frame time
        const char* says;
    };
    const Case cases[] = {
        {0.5f, 0.5, "overall limit of 0.5 seconds"},
        {-1,
         Web::TransferLimits::BaseSeconds + double(bundle.size()) / Web::TransferLimits::MinBytesPerSecond,
         "overall limit of 31.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deadline);
        BundleDownload::Options o = Checked();
        o.deadlineSeconds = c.deadline;
        // Stepped by hand because Fetch would wait for network activity in each turn, while the
        // deadline is measured in frame time.
        auto d = BundleDownload::Get(url, o);
        const double start = Time::unscaledTime();
        // Frames of fixed length, as fast as they run: the trickle never stalls, the clock ends it.
        for (int i = 0; i < 3000 && !d->IsDone(); ++i) h.Step();
        ASSERT_TRUE(d->IsDone());
        // The end can only be noticed at a frame, hence the tolerance of two frames.
        EXPECT_NEAR(Time::unscaledTime() - start, c.seconds, 2 * h.delta);
        EXPECT_TRUE(d->IsNetworkError());
        EXPECT_TRUE(d->IsPastDeadline());
        EXPECT_NE(d->Error().find(c.says), std::string::npos) << d->Error();
        EXPECT_TRUE(CacheFiles().empty()) << "no .part left";
    }
}

TEST_F(BundleCacheTest, ACacheThatCannotBeWrittenSaysSoOnceAndBundlesStillLoad) {
    fs::create_directories(h.TempDir());
    const std::string file = h.TempDir() + "/not-a-folder";
    std::ofstream(file) << "a file given as the cache";
    // The root is a regular file, so its folders cannot be created and Begin fails for each
    // download.
    BundleCache::SetRoot(file);
    std::vector<std::string> warnings;
    const int listener = Log::AddListener([&](LogLevel level, std::string_view message) {
        if (level == LogLevel::Warning) warnings.emplace_back(message);
    });
    // Two downloads fail to store in the same root, yet only one warning may come, since
    // ReportUnwritable remembers the root.
    for (int i = 0; i < 2; ++i) {
        auto d = Fetch(Checked());
        EXPECT_FALSE(d->CacheError().empty());
        ExpectLoaded(*d);
    }
    // Removed before the first ASSERT of this test, since an early return would leave a listener
    // that refers to a destroyed vector.
    Log::RemoveListener(listener);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("nothing is being cached"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(file), std::string::npos) << warnings[0];
}
