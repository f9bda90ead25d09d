#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/HeadlessDisplay.h"

using namespace Engine;

namespace {
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::Apply(*DeviceProfile::Find("desktop"));
        ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
        GameObject* cam = GameObject::Create("cam");
        cam->setTag("MainCamera");
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 5;
        camera->backgroundColor = Color::black();
    }
    Gfx::Color32 Pixel(Vector3 world) {
        RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
        auto shot = Gfx::Screenshot::Capture(display);
        Vector3 s = camera->WorldToScreenPoint(world);
        return Gfx::Screenshot::PixelAt(shot.get(), static_cast<int>(s.x),
                                        display.RenderHeight() - 1 - static_cast<int>(s.y));
    }
    Testing::EngineHarness h;
    Gfx::Display display;
    Camera* camera = nullptr;
};
}  // namespace

TEST_F(RenderTest, CameraMapsWorldToScreenAndBack) {
    camera->transform()->setPosition({2, 1, -10});
    Vector3 centre = camera->WorldToScreenPoint({2, 1, 0});
    EXPECT_FLOAT_EQ(centre.x, 667);
    EXPECT_FLOAT_EQ(centre.y, 375);
    EXPECT_FLOAT_EQ(camera->PixelsPerUnit(), 75);
    Vector3 back = camera->ScreenToWorldPoint({0, 0, 10});
    EXPECT_NEAR(back.x, 2 - 667.0f / 75, 1e-4);
    EXPECT_NEAR(back.y, 1 - 5, 1e-4);
    EXPECT_EQ(Camera::main(), camera);
}

TEST_F(RenderTest, ShapesDrawWhereTheWorldPutsThemInSortingOrder) {
    GameObject* box = GameObject::Create("box");
    box->transform()->setPosition({-3, 2, 0});
    auto* r = box->AddComponent<ShapeRenderer>();
    r->color = Color::red();
    r->size = {2, 2};
    GameObject* top = GameObject::Create("top");
    top->transform()->setPosition({-3, 2, 0});
    auto* t = top->AddComponent<ShapeRenderer>();
    t->shape = ShapeRenderer::Shape::Circle;
    t->size = {0.5f, 0.5f};
    t->color = Color::green();
    t->sortingOrder = 1;
    EXPECT_EQ(Pixel({-3, 2, 0}), (Gfx::Color32{0, 255, 0, 255}));
    EXPECT_EQ(Pixel({-3.8f, 2.8f, 0}), (Gfx::Color32{255, 0, 0, 255}));
    EXPECT_EQ(Pixel({0, 0, 0}), (Gfx::Color32{0, 0, 0, 255}));
    box->SetActive(false);  // inactive renderers draw nothing
    EXPECT_EQ(Pixel({-3.8f, 2.8f, 0}), (Gfx::Color32{0, 0, 0, 255}));
}

TEST_F(RenderTest, LinesFollowTheirPositions) {
    GameObject* go = GameObject::Create("line");
    auto* l = go->AddComponent<LineRenderer>();
    l->positions = {{-4, -1, 0}, {4, -1, 0}};
    l->startWidth = l->endWidth = 0.4f;
    l->color = Color::white();
    EXPECT_EQ(Pixel({1, -1, 0}), (Gfx::Color32{255, 255, 255, 255}));
    EXPECT_EQ(Pixel({1, -1.5f, 0}), (Gfx::Color32{0, 0, 0, 255}));
}
