/*
 * Checks the captures, the crop and the merge by reading back single pixels of known colours.
 * CaptureTest serves the pure pixel work and needs no booted engine; ScreenCaptureTest adds a
 * headless display, a camera and a counter of drawn frames. Failure cases compare the error count
 * and the number of stored textures before and after, which shows that an error was logged and
 * that nothing was left behind. Timing cases step the engine by hand and check in which frame a
 * task completes.
 */
#include "game/ui/ImageCaptureManager.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/tasks/CancellationTokenSource.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/HeadlessDisplay.h"

using namespace Engine;
using Gfx::Color32;

namespace {

using Plume::ImageCaptureManager;
ImageCaptureManager* M() {
    return ImageCaptureManager::Instance();
}

// Each pixel names where it is: (x, y, 7, 255).
Texture2D* Coordinates(int w, int h) {
    // Positions are stored as bytes, so neither side may exceed 256 or two pixels would share a
    // name. The base used below is 100x100.
    Texture2D* t = Texture2D::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel32(x, y, {uint8_t(x), uint8_t(y), 7, 255});
    return t;
}

Texture2D* Filled(Color32 c, int w = 2, int h = 2) {
    Texture2D* t = Texture2D::Create(w, h);
    t->Fill(c);
    return t;
}

// A difference of one per channel is allowed for rounding between bytes and floats.
bool Near(Color32 a, Color32 b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 &&
           std::abs(a.a - b.a) <= 1;
}

struct CaptureTest : ::testing::Test {
    Testing::EngineHarness h;
    void SetUp() override {
        Log::SetInfoToStderr(false);
        Trace::CaptureBegin();
    }
    void TearDown() override { Trace::CaptureEnd(); }
};

// In the half case green is 100 x 0.498 = 50, blue is 255 x 0.502 = 128, and alpha is 0.75 x 255 =
// 191.
TEST_F(CaptureTest, MergeBlendsEveryChannelByTheAdditivesAlpha) {
    const Color32 base{200, 100, 0, 255};
    struct Case {
        const char* name;
        Color32 additive;
        Color32 expected;
    } cases[] = {
        {"transparent keeps the base", {10, 20, 30, 0}, base},
        {"opaque gives the additive", {10, 20, 30, 255}, {10, 20, 30, 255}},
        // a = 128/255: 200 x 0.498 + 0 x 0.502 = 99.6; alpha 1 x 0.498 + 0.502 x 0.502 = 0.75.
        {"half over opaque gives alpha 0.75", {0, 0, 255, 128}, {100, 50, 128, 191}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D* merged = M()->MergeTexture(Filled(base), Filled(c.additive));
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->format(), TextureFormat::ARGB32);
        EXPECT_EQ(merged->width(), 2);
        for (Color32 px : merged->GetPixels32())
            EXPECT_TRUE(Near(px, c.expected)) << int(px.r) << "," << int(px.a);
    }
}

TEST_F(CaptureTest, MergeOfTexturesOfDifferentSizesGivesNothingAndAnError) {
    // Counted before the three inputs are made, so the final count must be exactly three higher.
    const size_t stored = RuntimeAsset::StoreCount();
    Texture2D* a = Filled({1, 2, 3, 4}, 4, 4);
    Texture2D* b = Filled({1, 2, 3, 4}, 2, 8);  // as many pixels, another shape
    Texture2D* c = Filled({1, 2, 3, 4}, 3, 3);
    int errors = Log::ErrorCount();
    EXPECT_EQ(M()->MergeTexture(a, b), nullptr);
    EXPECT_EQ(M()->MergeTexture(a, c), nullptr);
    EXPECT_EQ(M()->MergeTexture(c, a), nullptr) << "a bigger additive is not read past the base";
    EXPECT_EQ(M()->MergeTexture(nullptr, a), nullptr);
    // Each of the four refused merges logs one error.
    EXPECT_EQ(Log::ErrorCount(), errors + 4);
    EXPECT_EQ(RuntimeAsset::StoreCount(), stored + 3) << "no half-made texture is left";
}

// The rect (-1, -49, 98.5, 1) shows the truncation and the centring: the width becomes 98, x is 50
// - 1 - 49 = 0, and y is 50 - 49 - 0 = 1 because half of a height of 1 is 0.
TEST_F(CaptureTest, TrimCutsABlockCentredOnTheOffsetFromTheBasesCentre) {
    Texture2D* base = Coordinates(100, 100);
    struct Case {
        Rect rect;
        int x, y, w, h;  // the block expected
    } cases[] = {
        {{0, 0, 50, 50}, 25, 25, 50, 50},           {{10, -20, 30, 10}, 45, 25, 30, 10},
        {{0.9f, 0.9f, 31.7f, 9.9f}, 35, 46, 31, 9},  // truncated; 31 / 2 is 15
        {{-1, -49, 98.5f, 1}, 0, 1, 98, 1},         {{0, 0, 100, 100}, 0, 0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rect.x << "," << c.rect.y << "," << c.rect.width);
        Texture2D* cut = M()->TrimTexture2D(base, c.rect, TextureFormat::RGB24);
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->width(), c.w);
        EXPECT_EQ(cut->height(), c.h);
        EXPECT_EQ(cut->format(), TextureFormat::RGB24);
        // The pixel value names its place in the base, so the first and last corners together
        // prove both the offset and the extent of the cut.
        EXPECT_EQ(cut->GetPixel32(0, 0), (Color32{uint8_t(c.x), uint8_t(c.y), 7, 255}));
        EXPECT_EQ(cut->GetPixel32(c.w - 1, c.h - 1),
                  (Color32{uint8_t(c.x + c.w - 1), uint8_t(c.y + c.h - 1), 7, 255}));
    }
    const size_t stored = RuntimeAsset::StoreCount();
    int errors = Log::ErrorCount();
    // In order: x 55 plus 50 passes the right edge, y is 50 - 26 - 25 = -1, a width of 101 exceeds
    // the base, and the last two have no pixels.
    for (Rect outside : {Rect(30, 0, 50, 50), Rect(0, -26, 50, 50), Rect(0, 0, 101, 10), Rect(0, 0, 0, 10),
                         Rect(0, 0, -4, 10)}) {
        EXPECT_EQ(M()->TrimTexture2D(base, outside, TextureFormat::RGBA32), nullptr);
    }
    EXPECT_EQ(Log::ErrorCount(), errors + 5);
    EXPECT_EQ(RuntimeAsset::StoreCount(), stored);
}

// A headless display that frames are drawn on only when asked, as a run without --screenshot.
struct ScreenCaptureTest : CaptureTest {
    Gfx::Display display;
    int draws = 0;
    Camera* camera = nullptr;
    void SetUp() override {
        CaptureTest::SetUp();
        Screen::Apply(*DeviceProfile::Find("desktop"));
        ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
        // The provider hands out a pointer to this fixture's display, so TearDown must clear it
        // before the fixture goes away.
        RenderSystem::SetDisplayProvider([this] { return &display; });
        // Drawing goes through this hook, so `draws` tells how many frames were really rendered.
        Runtime::AddFrameHook(FramePhase::Render, [this] {
            ++draws;
            RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
        });
        h.WriteAsset("build.json", R"({"scenes": ["S"]})");
        h.WriteAsset("scenes/S.json", R"({"objects": []})");
        h.SetStartupHooks(false);
        ASSERT_TRUE(h.Boot());
        camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
        // A red box in the middle of a blue background lets one centre pixel and one corner pixel
        // prove that the scene was drawn.
        camera->backgroundColor = Color::blue();
        auto* box = GameObject::Create("box")->AddComponent<ShapeRenderer>();
        box->color = Color::red();
        box->size = {2, 2};
    }
    void TearDown() override {
        RenderSystem::SetDisplayProvider({});
        CaptureTest::TearDown();
    }
    std::vector<nlohmann::json> Captured() {
        std::vector<nlohmann::json> out;
        for (const auto& e : Trace::Captured())
            if (e["event"] == "captured") out.push_back(e);
        return out;
    }
};

TEST_F(ScreenCaptureTest, CameraCaptureDrawsNowAtItsOwnSizeAndPutsTheTargetBack) {
    // The camera gets a target of its own first, so the test can tell putting it back from merely
    // clearing it.
    RenderTexture* own = RenderTexture::Create(8, 8);
    camera->targetTexture = own;
    const size_t stored = RuntimeAsset::StoreCount();
    Texture2D* shot = M()->CaptureTexture2D(camera, 200, 100, TextureFormat::RGB24);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width(), 200);
    EXPECT_EQ(shot->GetPixel32(100, 50), (Color32{255, 0, 0, 255}));  // the box at the centre
    EXPECT_EQ(shot->GetPixel32(5, 5), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(camera->targetTexture.get(), own);
    EXPECT_EQ(RenderTexture::active(), nullptr);
    // Of the two textures the capture makes, just the returned one remains in the store.
    EXPECT_EQ(RuntimeAsset::StoreCount(), stored + 1) << "the capture's own target is gone";
    EXPECT_EQ(draws, 0) << "a camera capture needs no frame";
    auto events = Captured();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["width"], 200);
    EXPECT_EQ(events[0]["height"], 100);
    // A size without pixels and a missing camera both give null.
    EXPECT_EQ(M()->CaptureTexture2D(camera, 0, 100, TextureFormat::RGB24), nullptr);
    EXPECT_EQ(M()->CaptureTexture2D(nullptr, 10, 10, TextureFormat::RGB24), nullptr);
}

TEST_F(ScreenCaptureTest, ScreenCaptureForcesOneFrameAndCompletesOnTheNext) {
    h.Step(3);
    EXPECT_EQ(draws, 0) << "nothing draws unless asked";
    // Asked during a frame's update: that frame is drawn and the capture completes one frame later.
    Tasks::Task<Texture2D*> task;
    long long asked = -1;
    auto hook = Runtime::AddFrameHook(FramePhase::Update, [&] {
        // The hook runs on each update, and the guard makes it ask just once.
        if (asked < 0) {
            asked = Time::frameCount();
            task = M()->CaptureTexture2D(TextureFormat::RGBA32);
        }
    });
    h.Step();
    Runtime::RemoveFrameHook(hook);
    // The frame has been drawn by now, but the task resumes in the next frame's update.
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(draws, 1);
    h.Step();
    ASSERT_EQ(task.Status(), Tasks::TaskStatus::Succeeded);
    Texture2D* shot = task.Result();
    EXPECT_EQ(shot->width(), 1334);
    EXPECT_EQ(shot->height(), 750);
    // (667, 375) is the centre of the 1334x750 screen, where the box is.
    EXPECT_EQ(shot->GetPixel32(667, 375), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(shot->GetPixel32(10, 10), (Color32{0, 0, 255, 255}));
    // Completing the task reads the frame already drawn and causes no second one.
    EXPECT_EQ(draws, 1);
    ASSERT_EQ(Captured().size(), 1u);
    EXPECT_EQ(Captured()[0]["frame"], asked + 1);

    // Asked between frames (after the render point): the next frame is drawn, then read.
    auto late = M()->CaptureTexture2D(TextureFormat::RGB24);
    // The first step draws the requested frame and the second completes the task.
    h.Step(2);
    EXPECT_EQ(late.Status(), Tasks::TaskStatus::Succeeded);
    EXPECT_EQ(draws, 2);
    // One request draws one frame; five further steps must leave the count alone.
    h.Step(5);
    EXPECT_EQ(draws, 2);
}

TEST_F(ScreenCaptureTest, ScreenCaptureFailsWhenNothingCanDrawOrItIsCancelled) {
    // Without a display no frame is ever drawn. The task gives up once the frame count is more
    // than two past the asking frame, so four steps are enough to see it fail.
    RenderSystem::SetDisplayProvider({});
    auto task = M()->CaptureTexture2D(TextureFormat::RGBA32);
    h.Step(4);
    EXPECT_EQ(task.Status(), Tasks::TaskStatus::Faulted);
    EXPECT_THROW(task.Result(), std::runtime_error);

    Tasks::CancellationTokenSource source;
    auto cancelled = M()->CaptureTexture2D(TextureFormat::RGBA32, source.Token());
    // Cancelled before any step, while the task still waits for the next frame, so it ends as
    // cancelled and not as faulted.
    source.Cancel();
    h.Step(2);
    EXPECT_EQ(cancelled.Status(), Tasks::TaskStatus::Canceled);
    // Neither the failed nor the cancelled capture may leave a trace event, since the event is
    // emitted after a successful read.
    EXPECT_TRUE(Captured().empty());
}

}  // namespace
