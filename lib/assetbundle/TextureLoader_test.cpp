/*
 * Drives the texture loader end to end: a loopback HTTP server supplies picture bytes, a temporary
 * folder serves as the persistent-data path, and the assertions compare callbacks, stored files,
 * stored versions and request counts. A test usually sets `body`, `status` or a server fault,
 * starts a load with the handlers of an Outcome, then steps frames until one of those handlers has
 * run. Cache hits and refused names are checked straight after the call, since they must finish
 * without a frame. Loader limits, settings and the data path are process-wide, so whatever a test
 * changes has to be put back before the next one.
 */
#include "lib/assetbundle/TextureLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/PersistentSettings.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/web/TransferLimits.h"
#include "engine/web/WebRequest.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/config/BasicConfig.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/HeadlessDisplay.h"
#include "tests/support/LoopbackServer.h"

using namespace Zelk;
using Engine::PersistentSettings;
using Engine::Texture2D;
using Engine::Testing::LoopbackFault;
namespace fs = std::filesystem;

namespace {

// A w x h PNG whose top-left pixel is `corner` and the rest grey.
std::string Png(int w, int h, Engine::Gfx::Color32 corner) {
    // Texture rows count from the bottom, so the top-left pixel lies at y = h - 1. In the 3 x 2
    // picture that is (0, 1), the pixel the tests read back after decoding.
    std::unique_ptr<Texture2D> t = std::make_unique<Texture2D>(w, h);
    t->Fill({128, 128, 128, 255});
    t->SetPixel32(0, h - 1, corner);
    auto bytes = t->EncodeToPNG();
    return {bytes.begin(), bytes.end()};
}

// The error code is dropped: a failed read shows only as content that differs from what the caller
// expects.
std::string ReadFile(const std::string& path) {
    std::string bytes;
    std::error_code ec;
    Engine::FileUtil::ReadFile(path, bytes, ec);
    return bytes;
}

// What one call delivered.
struct Outcome {
    // Set by success and failure alike, so a wait on it ends either way. Which handler ran is told
    // by the other fields.
    bool done = false;
    Engine::Ref<Texture2D> texture;
    Engine::Ref<Engine::Sprite> sprite;
    // Optional, so that an error with an empty message still counts as a failure.
    std::optional<std::string> error;
    bool completed = false;  // preload

    // The handlers capture `this`: the Outcome must stay alive at the same address until one of
    // them has run. That is why tests declare it as a local and wait before leaving the scope.
    TextureLoader::TextureCompleteEvent OnTexture() {
        return [this](Texture2D* t) {
            texture = t;
            done = true;
        };
    }
    TextureLoader::SpriteCompleteEvent OnSprite() {
        return [this](Engine::Sprite* s) {
            sprite = s;
            done = true;
        };
    }
    TextureLoader::CompleteEvent OnDone() {
        return [this] {
            completed = true;
            done = true;
        };
    }
    TextureLoader::ErrorEvent OnError() {
        return [this](const std::string& e) {
            error = e;
            done = true;
        };
    }
};

// Gives each test a fresh data folder, empty outcome state and a running server with one picture
// URL. The file name in the cache is independent of that URL, so several names can be filled from
// the same address.
class TextureLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = h.TempDir() + "/data";
        fs::create_directories(dataDir);
        Engine::Application::SetPersistentDataPath(dataDir);
        PersistentSettings::Reset();
        red = Png(3, 2, {255, 0, 0, 255});
        blue = Png(5, 4, {0, 0, 255, 255});
        // The handler reads `status` and `body` when a request arrives, not when it is registered.
        // A test can therefore change the answer between two loads without touching the server.
        server.Handle("GET", "/img/a.png", [this](const Engine::Testing::LoopbackRequest&) {
            Engine::Testing::LoopbackAnswer a;
            a.status = status;
            a.body = body;
            a.contentType = "image/png";
            return a;
        });
        body = red;
        ASSERT_TRUE(server.Start());
        url = server.BaseUrl() + "/img/a.png";
        // A static of the loader, shared by all tests in the process. It is set here and again in
        // TearDown, so the short value of the stall test does not reach its neighbours.
        TextureLoader::StallTimeoutSeconds = 30;
    }
    void TearDown() override {
        server.Stop();
        Engine::Application::SetPersistentDataPath("");
        PersistentSettings::Reset();
        TextureLoader::StallTimeoutSeconds = 30;
    }

    // Frames at the fixed delta, waiting on the network in between, until `pred`.
    template <typename P>
    bool Run(P pred) {
        // The predicate is checked before the first wait, so an outcome already delivered inside
        // the call costs no frame. The bound of 3000 rounds turns a callback that never comes into
        // a failed expectation instead of a hang, and the last call of `pred` also counts what the
        // final step delivered.
        for (int i = 0; i < 3000 && !pred(); ++i) {
            Engine::Web::WebRequest::WaitForActivity(10);
            h.Step();
        }
        return pred();
    }
    // Loads through the cache path and waits for the outcome, whether it comes from the file or
    // the network. The wait is checked with EXPECT because an ASSERT would return without a value,
    // which a function returning an Outcome does not allow.
    Outcome LoadCached(const std::string& fileName, const std::string& hash) {
        Outcome o;
        TextureLoader::LoadTextureOnCache(url, fileName, hash, o.OnTexture(), o.OnError());
        EXPECT_TRUE(Run([&] { return o.done; }));
        return o;
    }
    std::string Local(const std::string& fileName) const { return TextureLoader::LocalPath(fileName); }
    std::string Version(const std::string& fileName) const {
        return PersistentSettings::GetString(TextureLoader::VersionKey(fileName));
    }
    // Every file under the data folder but the settings.
    std::vector<std::string> DataFiles() const {
        // Paths are relative to the data folder, so a cached copy appears as "textures/a.png". A
        // leftover temporary file would be listed too, which is how tests notice one. The
        // iteration order is unspecified, so callers compare against a single name or an empty
        // list.
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(dataDir))
            if (e.is_regular_file() && e.path().filename() != "settings.json")
                out.push_back(fs::relative(e.path(), dataDir).string());
        return out;
    }

    // Declared before the server and therefore destroyed after it.
    Engine::Testing::EngineHarness h;
    Engine::Testing::LoopbackServer server;
    std::string dataDir, url, red, blue, body;
    int status = 200;
};

TEST_F(TextureLoaderTest, FirstCallDownloadsAndStoresSecondReadsTheFileWithoutARequest) {
    BasicConfig::SetDebugModeOverride(true);
    Engine::Trace::CaptureBegin();
    Outcome first;
    TextureLoader::LoadTextureOnCache(url, "icons/a.png", "v1", first.OnTexture(), first.OnError());
    // No frame has run yet: the download must be registered by the call itself.
    EXPECT_TRUE(TextureLoader::IsLoading());
    EXPECT_EQ(TextureLoader::LoadingList(), std::vector<std::string>{url});
    ASSERT_TRUE(Run([&] { return first.done; }));
    EXPECT_FALSE(TextureLoader::IsLoading());
    ASSERT_FALSE(first.error) << *first.error;
    ASSERT_TRUE(first.texture);
    EXPECT_EQ(first.texture->width(), 3);
    EXPECT_EQ(first.texture->height(), 2);
    EXPECT_EQ(first.texture->GetPixel32(0, 1), (Engine::Gfx::Color32{255, 0, 0, 255}));
    EXPECT_EQ(ReadFile(Local("icons/a.png")), red);  // the raw bytes, nothing added
    EXPECT_EQ(Version("icons/a.png"), "v1");

    Outcome second;
    TextureLoader::LoadTextureOnCache(url, "icons/a.png", "v1", second.OnTexture(), second.OnError());
    EXPECT_TRUE(second.done);  // from the file, inside the call
    EXPECT_FALSE(TextureLoader::IsLoading());
    ASSERT_TRUE(second.texture);
    // A cache hit decodes the file into a new texture instead of handing out the earlier one, so
    // each caller can destroy its own.
    EXPECT_NE(second.texture.get(), first.texture.get());
    EXPECT_EQ(second.texture->width(), 3);
    EXPECT_EQ(server.RequestCount(), 1);
    const auto& logs = ZelkDebug::BasicLogObject().Logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Read: " + Local("icons/a.png")), logs.end());

    auto events = Engine::Trace::CaptureEnd();
    std::vector<std::string> sources;
    // Other events may be captured as well, so only the successful loads are picked out. Their
    // order matters: the first call must report the network and the second the cache.
    for (auto& e : events)
        if (e["event"] == "textureLoaded") sources.push_back(e["source"]);
    EXPECT_EQ(sources, (std::vector<std::string>{"network", "cache"}));
    BasicConfig::SetDebugModeOverride(std::nullopt);
}

// URL and file name stay the same and only the hash differs, so the version alone must cause the
// second request. The pictures differ in size, so a width of 5 proves that the new body was
// decoded and not the old file.
TEST_F(TextureLoaderTest, ANewHashDownloadsAgainAndReplacesFileAndVersion) {
    ASSERT_TRUE(LoadCached("a.png", "v1").texture);
    body = blue;
    Outcome o = LoadCached("a.png", "v2");
    ASSERT_TRUE(o.texture);
    EXPECT_EQ(o.texture->width(), 5);
    EXPECT_EQ(server.RequestCount(), 2);
    EXPECT_EQ(ReadFile(Local("a.png")), blue);
    EXPECT_EQ(Version("a.png"), "v2");
}

// Each case runs twice under the same fault: for a name with no earlier copy, where nothing may
// appear, and for one with a good copy at "v1", which must survive the failed move to "v2".
TEST_F(TextureLoaderTest, AFailedOrUndecodableDownloadStoresNothingAndKeepsTheOldCopy) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        LoopbackFault fault;
    };
    LoopbackFault none;
    LoopbackFault cut;
    cut.cutAfterBytes = 10;
    // This body arrives completely and starts like a PNG, so only decoding can reject it. The cut
    // connection is the opposite case: a good picture whose transfer breaks off.
    std::string truncatedPng = blue.substr(0, blue.size() - 20);
    const std::vector<Case> cases = {
        {"404", 404, "<html>not here</html>", none},
        {"html page", 200, "<html><body>an error page, not a picture</body></html>", none},
        {"fewer than 24 bytes", 200, "\x89PNG\r\n", none},
        {"truncated png", 200, truncatedPng, none},
        {"cut connection", 200, blue, cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both halves of the cache, versions and files, so that no case sees the state of
        // the one before.
        PersistentSettings::DeleteAll();
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        status = 200;
        body = red;
        ASSERT_TRUE(LoadCached("kept.png", "v1").texture);

        status = c.status;
        body = c.body;
        // Set only after "kept.png" was stored with a good answer; earlier, there would be no old
        // copy to protect.
        server.SetFault(c.fault);
        Outcome fresh = LoadCached("fresh.png", "v1");
        Outcome kept = LoadCached("kept.png", "v2");
        server.ClearFaults();
        for (Outcome* o : {&fresh, &kept}) {
            EXPECT_TRUE(o->error);
            EXPECT_FALSE(o->texture);
        }
        EXPECT_EQ(DataFiles(), std::vector<std::string>{"textures/kept.png"});
        EXPECT_FALSE(PersistentSettings::HasKey(TextureLoader::VersionKey("fresh.png")));
        EXPECT_EQ(ReadFile(Local("kept.png")), red);
        EXPECT_EQ(Version("kept.png"), "v1");
    }
    EXPECT_FALSE(TextureLoader::IsLoading());
}

// The calls are judged without running a frame, so the refusal has to reach errorEvent before each
// call returns. The names cover parent steps, an absolute path, a backslash, empty segments, the
// empty name, "." and a control character.
TEST_F(TextureLoaderTest, AnUnsafeFileNameFailsInsideTheCallAndTouchesNothing) {
    for (const char* name : {"../x", "a/../../x", "/tmp/x", "a\\b", "a//b", "a/", "", "./a", "a\nb"}) {
        SCOPED_TRACE(name);
        Outcome texture, preload;
        TextureLoader::LoadTextureOnCache(url, name, "v1", texture.OnTexture(), texture.OnError());
        TextureLoader::PreLoadTexture(url, name, "v1", preload.OnDone(), preload.OnError());
        EXPECT_TRUE(texture.error && preload.error);
        EXPECT_FALSE(TextureLoader::IsLoading());
    }
    // Gives a download started by mistake a few frames to show up before the request count is
    // checked.
    h.Step(3);
    EXPECT_EQ(server.RequestCount(), 0);
    // Seen from the textures folder, "../x" would resolve to "x" in the data folder, which this
    // listing would show. The next check looks one level further up.
    EXPECT_TRUE(DataFiles().empty());
    EXPECT_FALSE(fs::exists(fs::path(dataDir).parent_path() / "x"));
}

TEST_F(TextureLoaderTest, ACachedFileThatNoLongerDecodesIsDroppedAndFetchedOnce) {
    ASSERT_TRUE(LoadCached("a.png", "v1").texture);
    // The version still says "v1", so the loader tries the file first. At 30 bytes it passes the
    // minimum of 24 and fails in the decoder, while "junk" further down, at 4 bytes, falls below
    // that minimum.
    std::ofstream(Local("a.png"), std::ios::binary | std::ios::trunc) << red.substr(0, 30);
    Outcome again = LoadCached("a.png", "v1");
    ASSERT_TRUE(again.texture);
    EXPECT_EQ(server.RequestCount(), 2);
    EXPECT_EQ(ReadFile(Local("a.png")), red);

    // When the fetched body is no picture either, the call fails after that one fetch.
    std::ofstream(Local("a.png"), std::ios::binary | std::ios::trunc) << "junk";
    body = "still not a picture, but longer than 24 bytes";
    Outcome failed = LoadCached("a.png", "v1");
    EXPECT_TRUE(failed.error);
    EXPECT_EQ(server.RequestCount(), 3);
    EXPECT_FALSE(fs::exists(Local("a.png")));
    // File and version must go together: a version left behind would describe a copy that no
    // longer exists.
    EXPECT_FALSE(PersistentSettings::HasKey(TextureLoader::VersionKey("a.png")));
}

TEST_F(TextureLoaderTest, AFullDiskKeepsTheOldFileAndVersion) {
    ASSERT_TRUE(LoadCached("a.png", "v1").texture);
    body = blue;
    // Installed after the first load so that a good "v1" copy is on disk to be kept. `scoped` is
    // declared after `faulty` and so ends first, which keeps the replaced file system alive for as
    // long as it is in use.
    Engine::Testing::FaultyFileSystem faulty;
    faulty.DiskFull();
    Engine::ScopedFileSystem scoped(faulty);

    // The picture still arrives; only the cache stays as it was.
    Outcome texture = LoadCached("a.png", "v2");
    ASSERT_TRUE(texture.texture);
    EXPECT_EQ(texture.texture->width(), 5);
    // Filling the cache is a preload's whole job: it reports the failure.
    Outcome preload;
    // This still has to download: the failed store left the version at "v1", so "v2" is not
    // current and the preload cannot return silently.
    TextureLoader::PreLoadTexture(url, "a.png", "v2", preload.OnDone(), preload.OnError());
    ASSERT_TRUE(Run([&] { return preload.done; }));
    EXPECT_TRUE(preload.error);
    EXPECT_FALSE(preload.completed);

    EXPECT_EQ(ReadFile(Local("a.png")), red);
    EXPECT_EQ(Version("a.png"), "v1");
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"textures/a.png"});  // no temporary left behind
}

// All four calls are made before any frame, so the last three find the first download running. One
// body then has to serve different needs: two files with versions of their own ("v1" and "v7"),
// two textures and a sprite.
TEST_F(TextureLoaderTest, ConcurrentRequestsForOneUrlMakeOneGet) {
    Outcome cached, sprite, plain, preload;
    TextureLoader::LoadTextureOnCache(url, "a.png", "v1", cached.OnTexture(), cached.OnError());
    TextureLoader::LoadSprite(url, sprite.OnSprite(), sprite.OnError());
    TextureLoader::LoadTexture(url, plain.OnTexture(), plain.OnError());
    TextureLoader::PreLoadTexture(url, "b.png", "v7", preload.OnDone(), preload.OnError());
    EXPECT_EQ(TextureLoader::LoadingList().size(), 1u);
    ASSERT_TRUE(Run([&] { return cached.done && sprite.done && plain.done && preload.done; }));
    EXPECT_EQ(server.RequestCount(), 1);
    ASSERT_TRUE(cached.texture && plain.texture && sprite.sprite);
    // Each caller owns a texture of its own.
    EXPECT_NE(cached.texture.get(), plain.texture.get());
    EXPECT_NE(sprite.sprite->texture(), cached.texture.get());
    EXPECT_EQ(plain.texture->GetPixel32(0, 1), (Engine::Gfx::Color32{255, 0, 0, 255}));
    // The sprite shows the whole texture around its centre.
    EXPECT_EQ(sprite.sprite->rect().width, 3);
    EXPECT_EQ(sprite.sprite->rect().height, 2);
    EXPECT_EQ(sprite.sprite->pivot().x, 0.5f);
    EXPECT_EQ(sprite.sprite->pivot().y, 0.5f);
    EXPECT_TRUE(preload.completed);
    EXPECT_EQ(Version("a.png"), "v1");
    EXPECT_EQ(Version("b.png"), "v7");
    EXPECT_EQ(ReadFile(Local("b.png")), red);
}

TEST_F(TextureLoaderTest, PreloadOfACurrentCopyCallsNothingAndLoadTextureKeepsNothing) {
    Outcome first;
    TextureLoader::PreLoadTexture(url, "a.png", "v1", first.OnDone(), first.OnError());
    ASSERT_TRUE(Run([&] { return first.done; }));
    EXPECT_TRUE(first.completed);

    Outcome current;
    TextureLoader::PreLoadTexture(url, "a.png", "v1", current.OnDone(), current.OnError());
    // A current preload calls neither callback, so there is nothing to wait for. A few frames pass
    // instead, and `done` must still be false.
    h.Step(3);
    EXPECT_FALSE(current.done);
    EXPECT_FALSE(TextureLoader::IsLoading());
    EXPECT_EQ(server.RequestCount(), 1);

    // Removes the file the preload left, so that an empty folder afterwards shows that LoadTexture
    // itself stored nothing.
    fs::remove(Local("a.png"));
    Outcome plain;
    TextureLoader::LoadTexture(url, plain.OnTexture(), plain.OnError());
    ASSERT_TRUE(Run([&] { return plain.done; }));
    EXPECT_TRUE(plain.texture);
    EXPECT_TRUE(DataFiles().empty());
}

TEST_F(TextureLoaderTest, AStalledDownloadTimesOut) {
    // Short enough to expire well within the rounds of Run, whose waits let real time pass for the
    // monotonic clock.
    TextureLoader::StallTimeoutSeconds = 0.3f;
    LoopbackFault stall;
    stall.stallAfterBytes = 40;
    server.SetFault(stall);
    body = blue;
    Outcome o = LoadCached("a.png", "v1");
    EXPECT_TRUE(o.error);
    EXPECT_FALSE(TextureLoader::IsLoading());
    EXPECT_TRUE(DataFiles().empty());
}

TEST_F(TextureLoaderTest, VersionKeysCannotOverwriteOtherSettings) {
    PersistentSettings::SetString("Volume", "keep");
    // The file name equals the name of an existing setting. The prefix keeps them apart: the
    // version goes under "Zelk.TextureLoader.Version:Volume" and "Volume" keeps its value.
    ASSERT_TRUE(LoadCached("Volume", "v1").texture);
    EXPECT_EQ(PersistentSettings::GetString("Volume"), "keep");
    EXPECT_EQ(Version("Volume"), "v1");
}

TEST_F(TextureLoaderTest, AThrowingCompleteEventOnTheCachePathReachesTheErrorEvent) {
    // Stores the copy first, so the next call is a cache hit and runs the throwing callback inside
    // the call. The error can then be checked without stepping.
    ASSERT_TRUE(LoadCached("a.png", "v1").texture);
    std::optional<std::string> error;
    TextureLoader::LoadTextureOnCache(
        url, "a.png", "v1", [](Texture2D*) { throw std::runtime_error("caller broke"); },
        [&](const std::string& e) { error = e; });
    EXPECT_EQ(error, "caller broke");
}

TEST_F(TextureLoaderTest, GetTextureTakesTheDecodersSizeAndRefusesShortInput) {
    std::string error;
    // One byte below the minimum of 24; the message must name the size it was given.
    EXPECT_EQ(TextureLoader::GetTexture(std::vector<uint8_t>(23, 0), &error), nullptr);
    EXPECT_NE(error.find("23 bytes"), std::string::npos);
    const std::vector<uint8_t> bytes(blue.begin(), blue.end());
    Texture2D* t = TextureLoader::GetTexture(bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 5);
    EXPECT_EQ(t->height(), 4);
}

TEST_F(TextureLoaderTest, ADownloadedSpriteDrawsUprightInTheSceneAndInTheInterface) {
    using Engine::Gfx::Color32;
    // These colours hide the fixture's `red` picture bytes for the rest of this test.
    const Color32 red{255, 0, 0, 255}, grey{128, 128, 128, 255};
    // 200 x 200 (2 x 2 world units): the top-left quarter red.
    auto picture = std::make_unique<Texture2D>(200, 200);
    picture->Fill(grey);
    // Rows count from the bottom, so y from 100 to 199 is the upper half.
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 100; ++x) picture->SetPixel32(x, y, red);
    const auto png = picture->EncodeToPNG();
    body.assign(png.begin(), png.end());
    Outcome o;
    TextureLoader::LoadSpriteOnCache(url, "big.png", "v1", o.OnSprite(), o.OnError());
    ASSERT_TRUE(Run([&] { return o.done; }));
    ASSERT_TRUE(o.sprite) << o.error.value_or("");

    Engine::Screen::Apply(*Engine::DeviceProfile::Find("desktop"));
    Engine::Gfx::Display display;
    ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
    auto* camera = Engine::GameObject::Create("cam")->AddComponent<Engine::Camera>();
    camera->orthographicSize = 5;
    camera->backgroundColor = Engine::Color::black();
    auto* renderer = Engine::GameObject::Create("picture")->AddComponent<Engine::SpriteRenderer>();
    renderer->sprite = o.sprite.get();  // pivot at the centre: around the origin
    Engine::GameObject* canvas = Engine::GameObject::Create("Canvas");
    canvas->AddComponent<Engine::UI::Canvas>();
    Engine::GameObject* element = Engine::GameObject::Create("Image");
    element->transform()->SetParent(canvas->transform(), false);
    auto* rect = element->AddComponent<Engine::UI::RectTransform>();
    // With anchors and pivot in the bottom-left corner the element starts at screen pixel (0, 0).
    // The 200 x 200 picture is shrunk to 100 x 100, so its red quarter covers x from 0 to 50 and y
    // from 50 to 100.
    rect->anchorMin = rect->anchorMax = rect->pivot = {0, 0};
    rect->sizeDelta = {100, 100};
    element->AddComponent<Engine::UI::Image>()->overrideSprite = o.sprite.get();

    Engine::RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
    auto shot = Engine::Gfx::Screenshot::Capture(display);
    const int height = display.RenderHeight();
    // The camera's screen points count y from the bottom and the screenshot from the top, hence
    // the flip: y = 0 is read from row height - 1.
    auto world = [&](float x, float y) {
        Engine::Vector3 s = camera->WorldToScreenPoint({x, y, 0});
        return Engine::Gfx::Screenshot::PixelAt(shot.get(), int(s.x), height - 1 - int(s.y));
    };
    // The sprite spans -1 to 1 on both axes, so these points fall into three different quarters. A
    // vertically flipped picture would show red at (-0.5, -0.5), a mirrored one at (0.5, 0.5).
    EXPECT_EQ(world(-0.5f, 0.5f), red);
    EXPECT_EQ(world(0.5f, 0.5f), grey);
    EXPECT_EQ(world(-0.5f, -0.5f), grey);
    EXPECT_EQ(world(1.5f, 0), (Color32{0, 0, 0, 255})) << "two units wide at 100 pixels a unit";
    // The image fills the bottom-left 100 x 100 screen pixels.
    EXPECT_EQ(Engine::Gfx::Screenshot::PixelAt(shot.get(), 25, height - 75), red);
    // The two interface samples are 75 pixels up at the left, inside the red quarter, and 25
    // pixels up at the right, outside it.
    EXPECT_EQ(Engine::Gfx::Screenshot::PixelAt(shot.get(), 75, height - 25), grey);
    Engine::Screen::Reset();
}

}  // namespace

namespace {

// The names are those of files already at the top of the data folder. Each load must create its
// own copy under "textures" and leave the file above as it was.
TEST_F(TextureLoaderTest, TexturesLiveInAFolderOfTheirOwnAndNeverReplaceTheApplicationsFiles) {
    // The data folder's own files, and a copy an older version kept at the top, current by its version.
    for (const char* own : {"plume.lock", "old.png"})
        std::ofstream(dataDir + "/" + own, std::ios::binary) << "the application's " << own;
    // With this version "old.png" counts as current, so a loader that looked at the top of the
    // folder would use that file and make no request.
    PersistentSettings::SetString(TextureLoader::VersionKey("old.png"), "v1");
    for (const char* name : {"plume.lock", "settings.json", "old.png"}) {
        SCOPED_TRACE(name);
        const int before = server.RequestCount();
        Outcome o = LoadCached(name, "v1");
        ASSERT_TRUE(o.texture) << o.error.value_or("");
        EXPECT_EQ(server.RequestCount(), before + 1) << "nothing at the top is read";
        EXPECT_EQ(ReadFile(dataDir + "/textures/" + name), red);
        const std::string top = ReadFile(dataDir + "/" + name);
        if (std::string(name) == "settings.json")  // the settings themselves, with the version in them
            EXPECT_NE(top.find(TextureLoader::VersionKey(name)), std::string::npos) << top;
        else
            EXPECT_EQ(top, std::string("the application's ") + name);
    }
}

TEST_F(TextureLoaderTest, LinksInTheTextureFolderAreNeverFollowed) {
    const fs::path outside = fs::path(h.TempDir()) / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "a.png", std::ios::binary) << "precious";
    const fs::path textures = fs::path(dataDir) / "textures";
    fs::create_directories(textures);

    // A folder link on the way: removed, a real folder made in its place.
    fs::create_directory_symlink(outside, textures / "icons");
    // If the link were followed, "icons/a.png" would land on the outside "a.png" and overwrite
    // "precious". Its content is checked at the end, after all the link cases.
    Outcome written = LoadCached("icons/a.png", "v1");
    ASSERT_TRUE(written.texture) << written.error.value_or("");
    EXPECT_FALSE(fs::is_symlink(textures / "icons"));
    EXPECT_EQ(ReadFile(Local("icons/a.png")), red);

    // Current by its version, but a link to the outside folder's file, or to an endless device:
    // dropped unread and fetched again.
    for (const fs::path& target : {outside / "a.png", fs::path("/dev/zero")}) {
        SCOPED_TRACE(target.string());
        fs::remove(Local("icons/a.png"));
        // The version stored by the first load is still "v1", so the next call starts on the cache
        // path and meets the link there.
        fs::create_symlink(target, Local("icons/a.png"));
        const int before = server.RequestCount();
        Engine::Testing::FaultyFileSystem faulty;
        // A budget for reads: four times the picture is ample for an ordinary load, while reading
        // from the endless device would exhaust it and count as an injected failure. The short
        // outside file would stay within the budget, so for that target the extra request is the
        // proof.
        faulty.FailReadsAfter(4 * red.size());
        {
            Engine::ScopedFileSystem scoped(faulty);
            Outcome again = LoadCached("icons/a.png", "v1");
            ASSERT_TRUE(again.texture) << again.error.value_or("");
        }
        EXPECT_EQ(faulty.Injected(), 0) << "read past the link";
        EXPECT_EQ(server.RequestCount(), before + 1);
        EXPECT_FALSE(fs::is_symlink(Local("icons/a.png")));
        EXPECT_EQ(ReadFile(Local("icons/a.png")), red);
    }
    EXPECT_EQ(ReadFile((outside / "a.png").string()), "precious");
    // One entry means that nothing was written next to the outside file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
}

TEST_F(TextureLoaderTest, BodiesEndAtTheLargestPictureAndErrorPagesSoonAfterTheirStart) {
    // TearDown does not restore this static, so the test saves it and puts it back itself. The
    // lowered limit of 100000 bytes lets oversized bodies fail quickly.
    const int64_t saved = TextureLoader::MaxBodyBytes;
    TextureLoader::MaxBodyBytes = 100000;
    const LoopbackFault endless = Engine::Testing::EndlessAnswer(int64_t(64) << 20),
                        huge = Engine::Testing::HugeAnswer(),
                        endlessPage = Engine::Testing::EndlessAnswer(int64_t(64) << 20, 404);
    struct Case {
        const char* what;
        LoopbackFault fault;
        const char* error;
    };
    // Oversized answers must name the limit, but an error page is reported by its status even
    // though its body is endless too.
    const Case cases[] = {
        {"endless answer", endless, "longer than the largest picture (100000 bytes)"},
        {"huge announced length", huge, "longer than the largest picture"},
        {"endless error page", endlessPage, "HTTP 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.SetFault(c.fault);
        // Both routes are tried under each fault: the one that writes a temporary file as bytes
        // arrive and the one that keeps nothing on disk.
        Outcome cached = LoadCached("a.png", "v1");
        Outcome plain;
        TextureLoader::LoadTexture(url, plain.OnTexture(), plain.OnError());
        ASSERT_TRUE(Run([&] { return plain.done; }));
        for (Outcome* o : {&cached, &plain}) {
            ASSERT_TRUE(o->error);
            EXPECT_NE(o->error->find(c.error), std::string::npos) << *o->error;
        }
        EXPECT_TRUE(DataFiles().empty()) << "no temporary left behind";
    }
    TextureLoader::MaxBodyBytes = saved;
}

TEST_F(TextureLoaderTest, ATrickleEndsAtTheOverallLimitAndSaysSo) {
    const float saved = Engine::Web::TransferLimits::UnknownSizeSeconds;
    // At one delivery every 0.05 seconds, about ten fit into this limit, far fewer than the
    // picture needs. The gaps stay far below the stall limit of 30 seconds, so only the overall
    // limit can end the transfer, and the message must quote this value.
    Engine::Web::TransferLimits::UnknownSizeSeconds = 0.5f;
    LoopbackFault trickle;
    trickle.trickleSeconds = 0.05;  // bytes keep coming: never a stall
    server.SetFault(trickle);
    body = blue;
    Outcome o;
    TextureLoader::LoadTextureOnCache(url, "a.png", "v1", o.OnTexture(), o.OnError());
    // Frames of fixed length, as fast as they run: the limit counts frame time.
    EXPECT_TRUE(h.StepUntil([&] { return o.done; }, 60));
    ASSERT_TRUE(o.error);
    EXPECT_NE(o.error->find("overall limit of 0.5 seconds"), std::string::npos) << *o.error;
    EXPECT_FALSE(TextureLoader::IsLoading());
    EXPECT_TRUE(DataFiles().empty());
    Engine::Web::TransferLimits::UnknownSizeSeconds = saved;
}

}  // namespace
