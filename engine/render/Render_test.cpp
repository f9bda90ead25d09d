/*
 * Checks the camera mapping and the shape and line renderers by drawing real frames and reading
 * single pixels back. The fixture opens a display with a black-backed main camera; each test
 * places objects in world units and asks Pixel for the colour at a world point. The sample points
 * are chosen just inside or outside an edge, so moving a shape or changing a size means working
 * them out again.
 */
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
        // The expected numbers rest on this profile's screen, 1334 by 750: with orthographicSize 5
        // that is 75 pixels per unit and a view 10 units high.
        Screen::Apply(*DeviceProfile::Find("desktop"));
        ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
        GameObject* cam = GameObject::Create("cam");
        cam->setTag("MainCamera");
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 5;
        camera->backgroundColor = Color::black();
    }
    // Draws a new frame on every call, so changes made between two calls are seen. The camera maps
    // with the Screen size while the flip below uses the display's height, so the two must agree.
    Gfx::Color32 Pixel(Vector3 world) {
        RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
        auto shot = Gfx::Screenshot::Capture(display);
        Vector3 s = camera->WorldToScreenPoint(world);
        // Screen points count y from the bottom and the capture counts rows from the top: y 375 of
        // 750 becomes row 374.
        return Gfx::Screenshot::PixelAt(shot.get(), static_cast<int>(s.x),
                                        display.RenderHeight() - 1 - static_cast<int>(s.y));
    }
    // Declared before the display, so it is built first and destroyed last.
    Testing::EngineHarness h;
    Gfx::Display display;
    Camera* camera = nullptr;
};
}  // namespace

TEST_F(RenderTest, CameraMapsWorldToScreenAndBack) {
    camera->transform()->setPosition({2, 1, -10});
    // The camera's own position must land on the middle of the screen, 1334 / 2 and 750 / 2.
    Vector3 centre = camera->WorldToScreenPoint({2, 1, 0});
    EXPECT_FLOAT_EQ(centre.x, 667);
    EXPECT_FLOAT_EQ(centre.y, 375);
    EXPECT_FLOAT_EQ(camera->PixelsPerUnit(), 75);
    Vector3 back = camera->ScreenToWorldPoint({0, 0, 10});
    // Pixel (0, 0) is the bottom-left corner: half a view away from the camera, 667 / 75 (about
    // 8.89) to the left and 5 down.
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
    // Both shapes cover this point; green shows that the higher sortingOrder is drawn on top.
    EXPECT_EQ(Pixel({-3, 2, 0}), (Gfx::Color32{0, 255, 0, 255}));
    // The box spans x -4 to -2 and y 1 to 3, so this is just inside its corner and well outside
    // the circle of radius 0.25.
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
    // A width of 0.4 around y -1 covers -1.2 to -0.8; the second sample, at -1.5, misses it.
    EXPECT_EQ(Pixel({1, -1, 0}), (Gfx::Color32{255, 255, 255, 255}));
    EXPECT_EQ(Pixel({1, -1.5f, 0}), (Gfx::Color32{0, 0, 0, 255}));
}

// Shading lights a box from above (a lighter top band, a darker bottom one) and a circle from the
// upper left whatever its rotation; a shadow falls beside the shape, moved in the world.
TEST_F(RenderTest, ShadedShapesAreLitFromAboveAndCastTheirShadow) {
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    GameObject* box = GameObject::Create("box");
    box->transform()->setPosition({-2, 0, 0});
    auto* b = box->AddComponent<ShapeRenderer>();
    b->size = {2, 2};
    b->color = grey;
    b->shading = 1;
    b->bevel = 0.3f;
    b->shadowOffset = {0.4f, -0.4f};
    // A white shadow, because a dark one could not be seen on the black background.
    b->shadowColor = {1, 1, 1, 0.5f};
    GameObject* ball = GameObject::Create("ball");
    ball->transform()->setPosition({2, 0, 0});
    ball->transform()->setRotation(135);  // the light stays where it was
    auto* c = ball->AddComponent<ShapeRenderer>();
    c->shape = ShapeRenderer::Shape::Circle;
    c->size = {2, 2};
    c->color = grey;
    c->shading = 1;

    // Unlit grey, 0.5 of 255, is the reference that the lighter and darker samples are compared
    // with.
    const uint8_t middle = Pixel({-2, 0, 0}).r;
    EXPECT_EQ(middle, 128);
    // The box's top edge is at y 1: a point 0.1 below it must be lit, while one 0.5 below it must
    // stay plain grey.
    EXPECT_GT(Pixel({-2, 0.9f, 0}).r, middle + 40) << "top band";
    EXPECT_LT(Pixel({-2, -0.9f, 0}).r, middle - 30) << "bottom band";
    EXPECT_EQ(Pixel({-2, 0.5f, 0}).r, middle) << "the bands stay at the edges";
    // The box ends at x -1 and y -1; its shadow, shifted by (0.4, -0.4), reaches -0.6 and -1.4, so
    // only the shadow covers this point.
    EXPECT_NEAR(Pixel({-0.8f, -1.2f, 0}).r, 128, 2) << "the shadow, half white over black";
    EXPECT_EQ(Pixel({-3.2f, 1.2f, 0}).r, 0) << "no shadow toward the light";
    EXPECT_EQ(Pixel({2, 0, 0}).r, middle);
    // About 0.92 from the centre of a circle of radius 1, so still on the ball. Were the light to
    // turn with the 135 degree rotation, this sample and the next would miss their marks.
    EXPECT_LT(Pixel({2.65f, -0.65f, 0}).r, middle - 30) << "the crescent at the lower right";
    EXPECT_GT(Pixel({1.64f, 0.38f, 0}).r, middle + 60) << "the gloss at the upper left";
}

TEST_F(RenderTest, LinesCanHaveAnOutlineAndAGloss) {
    GameObject* go = GameObject::Create("line");
    auto* l = go->AddComponent<LineRenderer>();
    l->positions = {{-4, -1, 0}, {4, -1, 0}};
    l->startWidth = l->endWidth = 1;
    l->color = {0.5f, 0.5f, 0.5f, 1};
    l->outlineColor = Color::red();
    l->outlineWidth = 0.4f;
    l->highlightColor = Color::white();
    l->highlightWidth = 0.3f;
    // The line itself covers y -1.5 to -0.5, so the two outline samples lie 0.1 beyond its edges.
    EXPECT_EQ(Pixel({0, -1.6f, 0}), (Gfx::Color32{255, 0, 0, 255})) << "outline below";
    EXPECT_EQ(Pixel({0, -0.4f, 0}), (Gfx::Color32{255, 0, 0, 255})) << "outline above";
    // Green alone tells the three colours apart: 128 for the grey line, 0 for the red outline, 255
    // for the white gloss.
    EXPECT_EQ(Pixel({0, -1.3f, 0}).g, 128) << "the line itself";
    // 0.14 above the line's middle; the grey sample before it sits 0.3 below, clear of the gloss.
    EXPECT_EQ(Pixel({0, -0.86f, 0}), (Gfx::Color32{255, 255, 255, 255})) << "the gloss, toward the top";
    EXPECT_EQ(Pixel({0, -2, 0}), (Gfx::Color32{0, 0, 0, 255}));
}
