// A screen capture of the game in play: the bot draws, the screen is captured, cropped round the
// crane and framed. With PLUME_SHOTS_DIR set the framed picture is written there as capture.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/gfx/Display.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture2D.h"
#include "game/play/PlayTestSupport.h"
#include "game/ui/ImageCaptureManager.h"
#include "tests/support/HeadlessDisplay.h"

namespace Plume {
namespace {

using Engine::Gfx::Color32;

class CaptureInPlayTest : public Testing::PlayFixture {
public:
    void SetUp() override {
        PlayFixture::SetUp();
        Engine::Screen::Apply(*Engine::DeviceProfile::Find("desktop"));
        ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
        // As a headless run without pictures: a frame is drawn only when asked for.
        Engine::RenderSystem::SetDisplayProvider([this] { return &display; });
        Engine::Runtime::AddFrameHook(Engine::FramePhase::Render, [this] {
            Engine::RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(),
                                              display.RenderHeight());
        });
    }
    void TearDown() override {
        Engine::RenderSystem::SetDisplayProvider({});
        PlayFixture::TearDown();
    }
    Engine::Gfx::Display display;
};

// A frame for the picture: a rounded band of the game's orange, clear inside.
Engine::Texture2D* Frame(int w, int h) {
    Engine::Texture2D* t = Engine::Texture2D::Create(w, h);
    const float border = 14, radius = 28;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Distance inside the rounded rectangle's edge.
            const float cx = std::clamp(float(x) + 0.5f, radius, w - radius),
                        cy = std::clamp(float(y) + 0.5f, radius, h - radius);
            const float d = radius - std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            Color32 c{0, 0, 0, 0};
            if (d < 0)
                c = {18, 20, 36, 255};  // outside the corners
            else if (d < border)
                c = {242, 140, 60, uint8_t(d < border - 2 ? 255 : 150)};  // the band
            t->SetPixel32(x, y, c);
        }
    }
    return t;
}

TEST_F(CaptureInPlayTest, ACaptureOfTheCraneAtWorkIsWhatTheScreenShowsCroppedAndFramed) {
    LaunchOptions::Current().autoplay = true;
    SetSaved(2);
    ASSERT_TRUE(BootToStage());
    ASSERT_TRUE(StepUntilState(GameState::MoveCrane));
    h.Step(40);  // the crane on its way down

    auto task = ImageCaptureManager::Instance()->CaptureTexture2D(Engine::TextureFormat::RGB24);
    h.Step(2);
    ASSERT_EQ(task.Status(), Engine::Tasks::TaskStatus::Succeeded);
    Engine::Texture2D* shot = task.Result();
    ASSERT_EQ(shot->width(), 1334);
    // The picture is the screen as drawn for it, pixel for pixel.
    auto screen = Engine::Gfx::Screenshot::Capture(display);
    for (int y = 0; y < 750; y += 37)
        for (int x = 0; x < 1334; x += 41) {
            Color32 s = Engine::Gfx::Screenshot::PixelAt(screen.get(), x, 749 - y);
            s.a = 255;
            ASSERT_EQ(shot->GetPixel32(x, y), s) << x << "," << y;
        }
    EXPECT_EQ(Count("captured"), 1);

    // 760 x 640 round the crane and the hole, framed.
    Engine::Texture2D* cut = ImageCaptureManager::Instance()->TrimTexture2D(
        shot, Engine::Rect(0, 55, 760, 640), Engine::TextureFormat::RGBA32);
    ASSERT_NE(cut, nullptr);
    Engine::Texture2D* framed = ImageCaptureManager::Instance()->MergeTexture(cut, Frame(760, 640));
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->GetPixel32(380, 320), cut->GetPixel32(380, 320)) << "clear inside";
    EXPECT_EQ(framed->GetPixel32(380, 5), (Color32{242, 140, 60, 255})) << "the band";
    if (const char* dir = std::getenv("PLUME_SHOTS_DIR"); dir && *dir) {
        std::string error;
        EXPECT_TRUE(framed->SaveToPng(std::string(dir) + "/capture.png", &error)) << error;
    }
}

}  // namespace
}  // namespace Plume
