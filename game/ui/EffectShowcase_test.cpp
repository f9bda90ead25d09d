// Each small effect on screen as a player sees it, checked by its pixels. With PLUME_SHOTS_DIR set
// the pictures are also written there (scripts/shots writes docs/screenshots/effect-*.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/ColorRampObject.h"
#include "game/ui/ParticleDestructor.h"
#include "game/ui/ParticleTimeUnscaler.h"
#include "game/ui/TextOffsetAnime.h"
#include "game/ui/UnlitUVScroll.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/HeadlessDisplay.h"

using namespace Engine;
using Gfx::Color32;

namespace {

const Color Night{0.09f, 0.11f, 0.2f, 1};

// Boots the engine with one empty scene, a display to read pixels from, a camera over a dark blue
// background and a canvas. Tests add their elements to that canvas, advance time with h.Step and
// look at the result through Draw and At.
struct ShowcaseTest : ::testing::Test {
    Testing::EngineHarness h;
    Gfx::Display display;
    GameObject* canvas = nullptr;
    void SetUp() override {
        Log::SetInfoToStderr(false);
        Screen::Apply(*DeviceProfile::Find("desktop"));
        ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
        h.WriteAsset("build.json", R"({"scenes": ["S"]})");
        h.WriteAsset("scenes/S.json", R"({"objects": []})");
        h.SetStartupHooks(false);
        ASSERT_TRUE(h.Boot());
        auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
        cam->backgroundColor = Night;
        canvas = GameObject::Create("Canvas");
        auto* scaler = canvas->AddComponent<UI::CanvasScaler>();
        scaler->uiScaleMode = UI::CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1334, 750};
        // Matching the height alone makes 750 canvas units span the screen's height. The tests
        // count on one unit being one pixel, with the centre at (667, 375).
        scaler->matchWidthOrHeight = 1;
        canvas->AddComponent<UI::Canvas>();
    }
    void TearDown() override {
        // The time scale is global. Particles sets it to 0 midway, and a failed assertion could
        // leave it there for the next test.
        Time::setTimeScale(1);
        Screen::Reset();
    }
    template <typename G = UI::Text>
    G* Element(const char* name, Vector2 anchor, Vector2 size, Vector2 pos = {}) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(canvas->transform(), false);
        auto* rt = go->AddComponent<UI::RectTransform>();
        // With both anchors on one point, sizeDelta is the element's plain size, and pos moves its
        // centre away from that point.
        rt->anchorMin = rt->anchorMax = anchor;
        rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = size;
        rt->anchoredPosition = pos;
        return go->AddComponent<G>();
    }
    UI::Text* Caption(const char* text, Vector2 anchor, Vector2 pos = {}, int size = 26) {
        auto* t = Element<UI::Text>(text, anchor, {560, 60}, pos);
        t->text = text;
        t->fontSize = size;
        t->alignment = UI::Text::Alignment::MiddleCenter;
        t->color = {0.86f, 0.88f, 0.95f, 1};
        return t;
    }
    // Draws the state as it is now, without a step, so two calls differ by what the steps between
    // them changed.
    Gfx::Screenshot::Surface Draw() {
        RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
        return Gfx::Screenshot::Capture(display);
    }
    // Pixel at a screen point (origin bottom-left).
    static Color32 At(const Gfx::Screenshot::Surface& s, int x, int y) {
        // The capture counts rows from the top: at a height of 750, screen y 0 reads row 749 and y
        // 749 reads row 0.
        return Gfx::Screenshot::PixelAt(s.get(), x, Screen::height() - 1 - y);
    }
    // An unset or empty directory means no picture and no failure. The frame is drawn again before
    // saving, so the file shows the state at the call rather than at an earlier Draw.
    void Keep(const char* file) {
        const char* dir = std::getenv("PLUME_SHOTS_DIR");
        if (!dir || !*dir) return;
        Draw();
        EXPECT_TRUE(Gfx::Screenshot::SavePng(display, std::string(dir) + "/" + file));
    }
    ParticleSystem* Emitter(const char* name, Vector3 at, Color from, Color to) {
        GameObject* go = GameObject::Create(name);
        go->transform()->setPosition(at);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->color = from;
        ps->endColor = to;
        return ps;
    }
};

TEST_F(ShowcaseTest, Particles) {
    Caption("Particles", {0.5f, 0.93f}, {}, 40);
    // A fountain that loops; a burst that cleans itself up; sparks that run while time stands.
    auto* fountain = Emitter("Fountain", {-4.5f, -2.5f, 0}, {0.45f, 0.8f, 1, 1}, {0.2f, 0.4f, 1, 0});
    fountain->rateOverTime = 60;
    fountain->startSpeed = 6;
    fountain->startLifetime = 1.1f;
    fountain->spreadAngle = 20;
    fountain->gravityModifier = 0.6f;
    fountain->startSize = 0.18f;
    auto* burst = Emitter("Burst", {0, 0.3f, 0}, {1, 0.85f, 0.3f, 1}, {1, 0.3f, 0.1f, 0});
    burst->loop = false;
    burst->rateOverTime = 0;
    burst->burstCount = 80;
    burst->startSpeed = 3.5f;
    burst->startLifetime = 1.2f;
    burst->startSize = 0.16f;
    // Being added has already started the system, so it is emptied here and its 80 particles wait
    // for Play.
    burst->Stop(true);
    // Kept disabled until the burst plays: a system that has stopped and holds no particles counts
    // as finished, and its object would be destroyed during the 60 warm-up frames.
    burst->gameObject()->AddComponent<Plume::ParticleDestructor>()->setEnabled(false);
    // A Ref turns false once its object is destroyed, so it can still be asked at the end, when
    // the raw pointer can't.
    Ref<GameObject> burstRef(burst->gameObject());
    auto* sparks = Emitter("Sparks", {4.5f, -1, 0}, {0.7f, 1, 0.6f, 1}, {0.2f, 1, 0.4f, 0});
    sparks->rateOverTime = 40;
    sparks->startSpeed = 2.5f;
    sparks->startLifetime = 1;
    sparks->startSize = 0.14f;
    sparks->gameObject()->AddComponent<Plume::ParticleTimeUnscaler>();
    // Under each emitter (x = -4.5, 0 and 4.5 of a 17.8-unit-wide view).
    Caption("looping fountain", {0.247f, 0.12f}, {}, 24);
    Caption("burst, removed\nwhen done", {0.5f, 0.12f}, {}, 24);
    Caption("unscaled: runs\nwhile time stands", {0.753f, 0.12f}, {}, 24);

    h.Step(60);  // the fountain fills its arc
    burst->Play();
    burst->GetComponent<Plume::ParticleDestructor>()->setEnabled(true);
    h.Step(20);
    // Twenty frames is a third of a second, well inside the burst's 1.2 s lifetime, so its
    // particles are still there for the picture.
    Time::setTimeScale(0);  // the fountain and the burst stand; the sparks go on
    const int fountainBefore = fountain->particleCount();
    h.Step(30);
    EXPECT_EQ(fountain->particleCount(), fountainBefore);
    // At 40 a second with a life of one second, about 40 sparks are alive at once; 25 leaves room
    // for timing.
    EXPECT_GT(sparks->particleCount(), 25);
    auto shot = Draw();
    // Samples a square of 240 pixels round the burst. The view is 10 units high, so a unit is 75
    // pixels and the emitter's height of 0.3 lands at 375 + 22.5, about 398. The background's red
    // is only about 23, far below the limit of 120.
    int lit = 0;
    for (int y = 398 - 120; y < 398 + 120; y += 4)
        for (int x = 667 - 120; x < 667 + 120; x += 4) lit += At(shot, x, y).r > 120;
    EXPECT_GT(lit, 20) << "the burst shows round its centre";
    Keep("effect-particles.png");
    Time::setTimeScale(1);
    // The burst has about 0.9 s left to live; 90 frames give it 1.5 s.
    h.Step(90);
    EXPECT_FALSE(burstRef) << "cleaned up once its particles died";
}

TEST_F(ShowcaseTest, HoppingText) {
    Caption("Hopping text", {0.5f, 0.93f}, {}, 40);
    auto* label = Element<UI::Text>("Label", {0.5f, 0.5f}, {1100, 200});
    label->text = "TAP TO START";
    label->fontSize = 110;
    label->alignment = UI::Text::Alignment::MiddleCenter;
    label->color = {1, 0.82f, 0.3f, 1};
    label->fontStyle = UI::Text::FontStyle::Bold;
    label->gameObject()->AddComponent<Plume::TextOffsetAnime>();
    Caption("each letter hops 0.15 of a turn behind the one before, then rests a turn", {0.5f, 0.2f});
    h.Step(40);
    int up = 0;
    // By the formula checked in Effects_test.cpp, letter 0 is now about 2.83 turns into its phase
    // and each later one 0.15 less. Letters 4 and 5 (2.23 and 2.08) are in the rising half of turn
    // 2. Letters 0 to 2 are past its middle, and those from 7 on are still in turn 1, where they
    // rest.
    for (int i = 0; i < label->characterCount(); ++i) up += label->CharacterOffset(i).y > 5;
    EXPECT_GT(up, 0);
    EXPECT_LT(up, label->characterCount()) << "not all at once";
    Keep("effect-hopping-text.png");
}

TEST_F(ShowcaseTest, ScrollingTexture) {
    Caption("Scrolling texture", {0.5f, 0.93f}, {}, 40);
    // Soft diagonal stripes, 64 x 64, repeating.
    Texture2D* stripes = Texture2D::Create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Stripes follow x + y and repeat every 32 pixels. As 64 is a multiple of 32, the
            // pattern meets itself at the texture's edges and scrolling shows no seam.
            const bool band = ((x + y) / 16) % 2 == 0;
            stripes->SetPixel32(x, y, band ? Color32{240, 130, 60, 255} : Color32{250, 200, 120, 255});
        }
    Sprite* sprite = Sprite::Create(stripes, Rect(0, 0, 64, 64), {0.5f, 0.5f}, 16);  // 4 x 4 units
    for (float x : {-3.0f, 3.0f}) {
        auto* r = GameObject::Create("Band")->AddComponent<SpriteRenderer>();
        r->sprite = sprite;
        r->transform()->setPosition({x, 0, 0});
        // The left band goes without the component and serves as the reference: both share one
        // sprite, so a scroll that leaked into the shared texture or material would show there.
        if (x > 0) r->gameObject()->AddComponent<Plume::UnlitUVScroll>()->speed = {0.25f, 0.1f, 0, 0};
    }
    // Under each band (x = -3 and 3 of a 17.8-unit-wide view).
    Caption("still", {0.331f, 0.18f});
    Caption("_Offset += (0.25, 0.1) per second, wrapping", {0.669f, 0.18f});
    auto before = Draw();
    // In 0.75 s the offset reaches (0.1875, 0.075). In texture widths that is 12 + 4.8 pixels
    // along x + y, about half the stripe period of 32, so the two colours nearly change places.
    h.Step(45);
    auto after = Draw();
    const Vector3 left = Camera::main()->WorldToScreenPoint({-3, 0, 0});
    const Vector3 right = Camera::main()->WorldToScreenPoint({3, 0, 0});
    EXPECT_EQ(At(before, int(left.x), int(left.y)), At(after, int(left.x), int(left.y)));
    int changed = 0;
    // Takes 21 samples across the middle of the band, which reaches 150 pixels to either side.
    // Some may land on the same colour again, so more than three changes are enough.
    for (int dx = -100; dx <= 100; dx += 10)
        changed += At(before, int(right.x) + dx, int(right.y)) != At(after, int(right.x) + dx, int(right.y));
    EXPECT_GT(changed, 3) << "the scrolled band moved";
    Keep("effect-uv-scroll.png");
}

TEST_F(ShowcaseTest, ColorRamps) {
    Caption("Colour ramps", {0.5f, 0.93f}, {}, 40);
    struct Ramp {
        const char* name;
        Gradient gradient;
        float hue, saturate, value, gamma;
        bool reverse;
    } ramps[] = {
        {"default: black to white", Gradient({{Color::black(), 0}, {Color::white(), 1}}, {{1, 0}, {1, 1}}), 0,
         0, 0, 1, false},
        {"sunset",
         Gradient({{{0.2f, 0.1f, 0.5f}, 0}, {{0.95f, 0.35f, 0.3f}, 0.6f}, {{1, 0.85f, 0.4f}, 1}}, {}), 0, 0,
         0, 1, false},
        {"sunset, hue + 0.5",
         Gradient({{{0.2f, 0.1f, 0.5f}, 0}, {{0.95f, 0.35f, 0.3f}, 0.6f}, {{1, 0.85f, 0.4f}, 1}}, {}), 0.5f,
         0, 0, 1, false},
        {"sunset, reversed, gamma 2.2",
         Gradient({{{0.2f, 0.1f, 0.5f}, 0}, {{0.95f, 0.35f, 0.3f}, 0.6f}, {{1, 0.85f, 0.4f}, 1}}, {}), 0, 0,
         0, 2.2f, true},
        {"sea, less saturated, brighter", Gradient({{{0.0f, 0.2f, 0.4f}, 0}, {{0.1f, 0.7f, 0.8f}, 1}}, {}), 0,
         -0.4f, 0.2f, 1, false},
    };
    std::vector<Texture2D*> textures;
    for (size_t i = 0; i < std::size(ramps); ++i) {
        Plume::ColorRampObject ramp;
        ramp.SetGradient(ramps[i].gradient);
        ramp._hueShift = ramps[i].hue;
        ramp._saturateShift = ramps[i].saturate;
        ramp._valueShift = ramps[i].value;
        ramp._gamma = ramps[i].gamma;
        ramp._reverseGradient = ramps[i].reverse;
        // With 256 columns, column x takes the gradient at x / 255, so the first and last columns
        // hit its ends exactly.
        Texture2D* t = Texture2D::Create(256, 4);
        ramp.Initialize(t);
        ramp.ApplyGradient();
        textures.push_back(t);
        // Rows run downwards from the centre line at 250, 140, 30, -80 and -190, for the picture
        // and its label alike.
        const float y = 250 - 110.0f * i;
        auto* image = Element<UI::Image>(ramps[i].name, {0.5f, 0.5f}, {700, 56}, {180, y});
        image->overrideSprite = Sprite::Create(t);
        auto* label = Element<UI::Text>(ramps[i].name, {0.5f, 0.5f}, {420, 56}, {-420, y});
        label->text = ramps[i].name;
        label->fontSize = 26;
        label->alignment = UI::Text::Alignment::MiddleRight;
        label->color = {0.86f, 0.88f, 0.95f, 1};
    }
    EXPECT_EQ(textures[0]->GetPixel32(0, 0), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(textures[0]->GetPixel32(255, 0), (Color32{255, 255, 255, 255}));
    // Reversed, the last column holds the gradient's start, whose blue is 0.5. Blue is the largest
    // channel there, so it is also the value in HSV and survives the conversion; 0.5 to the power
    // 2.2 is about 0.218, stored as 55. Row 2 is read to show that rows below the first are filled
    // too.
    EXPECT_EQ(textures[3]->GetPixel32(255, 2).b, uint8_t(std::lround(std::pow(0.5f, 2.2f) * 255)))
        << "reversed: the start colour at the right";
    auto shot = Draw();
    // The first ramp is 700 wide and centred at (847, 625). These points lie 10 pixels inside its
    // ends, where the grey is about 4 and 251.
    const Color32 left = At(shot, 667 + 180 - 340, 375 + 250), right = At(shot, 667 + 180 + 340, 375 + 250);
    EXPECT_LT(left.r, 20);
    EXPECT_GT(right.r, 235);
    Keep("effect-color-ramp.png");
}

}  // namespace
