/*
 * Draws known shapes on the test display, saves them with SavePng and checks the decoded file
 * pixel by pixel. The failure cases use an unwritable folder, an empty name, a blocked temporary
 * name and a closed display. They check the return value, the count of logged errors and what is
 * left on disk.
 */
#include "engine/gfx/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include "engine/gfx/GfxTestFixture.h"
#include "engine/gfx/ImGuiHost.h"

namespace Engine::Gfx {
namespace {

class ScreenshotTest : public GfxTest {
protected:
    // GoogleTest runs the constructor before SetUp, so the size is in place by then. The scene
    // test repeats these numbers when it checks the PNG.
    ScreenshotTest() {
        width = 1334;
        height = 750;
    }
};

struct Probe {
    int x, y;
    Color32 expected;
};

TEST_F(ScreenshotTest, ScenePngHasTheRenderSizeAndTheShapes) {
    R().Clear(Color(0.2f, 0.2f, 0.2f, 1));
    R().FillRect({100, 100, 200, 100}, Color::red());
    R().FillCircle({600, 300}, 80, Color::green());
    R().DrawLine({800, 100}, {1200, 100}, 12, Color::blue());
    // A single yellow pixel stretched to 100x100: the quad has one colour throughout, so the
    // rotation cannot change what its probe reads.
    const uint8_t px[] = {255, 255, 0, 255};
    R().DrawTexture(Texture::FromPixels(R(), 1, 1, px), Vector2{1000, 500}, Vector2{100, 100}, 30);
    R().DrawText("クレーンゲーム Plume", {100, 500}, 48, Color::white());
    ImGuiHost gui;
    ASSERT_TRUE(gui.Init(R()));
    gui.NewFrame(width, height, 1.0f / 60, {});
    ImGui::SetNextWindowPos(ImVec2(900, 600));
    ImGui::SetNextWindowSize(ImVec2(400, 120));
    ImGui::Begin("デバッグ");
    ImGui::Text("ログ: こんにちは");
    ImGui::Button("Close", ImVec2(78, 38));
    ImGui::End();
    gui.Render();

    const std::string path = TempPath("scene.png");
    ASSERT_TRUE(Screenshot::SavePng(display, path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // A copy to look at by hand.
    std::filesystem::copy_file(path, std::filesystem::temp_directory_path() / "engine_gfx_scene.png",
                               std::filesystem::copy_options::overwrite_existing);

    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 1334);
    EXPECT_EQ(png->h, 750);
    // Probes sit well away from edges, where smoothing could shift the colour. (200, 150) is the
    // middle of the rectangle, 100 + 200 / 2 and 100 + 100 / 2. (600, 390) is 90 below the centre
    // of a circle of radius 80, so it shows the background, 0.2 * 255 = 51.
    for (Probe p : {Probe{200, 150, {255, 0, 0, 255}}, Probe{600, 300, {0, 255, 0, 255}},
                    Probe{1000, 100, {0, 0, 255, 255}}, Probe{1000, 500, {255, 255, 0, 255}},
                    Probe{50, 50, {51, 51, 51, 255}}, Probe{600, 390, {51, 51, 51, 255}}}) {
        Color32 got = Screenshot::PixelAt(png, p.x, p.y);
        EXPECT_TRUE(Near(got, p.expected)) << p.x << "," << p.y << " is " << Describe(got);
    }
    // The GUI window's background covers its rectangle.
    Color32 window = Screenshot::PixelAt(png, 1290, 700);
    // The window spans x 900 to 1300 and y 600 to 720, so (1290, 700) is just inside its lower
    // right corner. Its exact colour belongs to the GUI style, so only a difference from the
    // background is asked for.
    EXPECT_FALSE(Near(window, Color32{51, 51, 51, 255})) << Describe(window);
    SDL_FreeSurface(png);
}

TEST_F(ScreenshotTest, UnwritablePathFailsWithAnErrorAndLeavesNoFile) {
    const std::string path = TempPath("no-such-dir/shot.png");
    int errors = Log::ErrorCount();
    EXPECT_FALSE(Screenshot::SavePng(display, path));
    // Exactly one error: the capture and conversion succeed, and only the PNG write logs.
    EXPECT_EQ(Log::ErrorCount(), errors + 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    // An empty name is refused before anything is captured.
    EXPECT_FALSE(Screenshot::SavePng(display, ""));
}

TEST_F(ScreenshotTest, AFailedSaveKeepsThePreviousFile) {
    const std::string path = TempPath("keep.png");
    R().Clear(Color::red());
    ASSERT_TRUE(Screenshot::SavePng(display, path));
    auto size = std::filesystem::file_size(path);
    // The temporary name is taken by a folder, so the write fails; the old PNG must stay whole.
    std::filesystem::create_directory(path + ".tmp");
    R().Clear(Color::blue());
    EXPECT_FALSE(Screenshot::SavePng(display, path));
    EXPECT_EQ(std::filesystem::file_size(path), size);
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    // Two plain pictures can compress to the same size, so the red pixel is the real proof that
    // the blue frame did not replace the first.
    EXPECT_TRUE(Near(Screenshot::PixelAt(png, 5, 5), Color32{255, 0, 0, 255}));
    SDL_FreeSurface(png);
}

TEST_F(ScreenshotTest, ClosedDisplayCannotBeCaptured) {
    display.Close();
    int errors = Log::ErrorCount();
    EXPECT_FALSE(Screenshot::Capture(display));
    EXPECT_FALSE(Screenshot::SavePng(display, TempPath("closed.png")));
    // SavePng fails through Capture, so each of the two calls logs the closed display.
    EXPECT_GE(Log::ErrorCount(), errors + 2);
    EXPECT_FALSE(std::filesystem::exists(TempPath("closed.png")));
}

}  // namespace
}  // namespace Engine::Gfx
