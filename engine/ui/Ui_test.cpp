/*
 * Drives the interface through the engine harness: tests build a canvas and elements in code,
 * inject pointer or text input, step frames, and check values, screen rectangles, traced events or
 * drawn pixels. Injected input takes effect only when a frame is stepped, while tests of pure
 * layout call Canvas::ForceUpdateCanvases instead. Most expected positions are worked out for a
 * 1334 x 750 screen, where a canvas unit is one pixel and the centre is (667, 375).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiStreams.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/HeadlessDisplay.h"

using namespace Engine;
using namespace Engine::UI;

namespace {
// Gives each test a known screen, empty input and its own trace capture. The harness is a member,
// so it exists before SetUp and outlives TearDown, which still needs the engine's input and screen
// state.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointer positions in the tests rely on this profile's size; a test that wants
        // another screen applies its own profile before it makes the canvas.
        Screen::Apply(*DeviceProfile::Find("desktop"));
        Input::Reset();
        // The host reads input before the interface; the harness has no host.
        Runtime::AddFrameHook(
            FramePhase::PollInput, [] { Input::BeginFrame(); }, -100);
        Trace::CaptureBegin();
    }
    void TearDown() override {
        Trace::CaptureEnd();
        Input::Reset();
        Screen::Reset();
    }
    // A root canvas scaled to a 1334 x 750 design, matching height.
    GameObject* MakeCanvas(float match = 1) {
        GameObject* go = GameObject::Create("Canvas");
        auto* scaler = go->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1334, 750};
        scaler->matchWidthOrHeight = match;
        go->AddComponent<Canvas>();
        return go;
    }
    // Sets the whole rectangle before adding the graphic. Sizes and positions are in canvas units,
    // and the position is that of the pivot relative to the anchors.
    template <typename G = Image>
    G* MakeElement(const char* name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                   Vector2 sizeDelta, Vector2 pos) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->sizeDelta = sizeDelta;
        rt->anchoredPosition = pos;
        return go->AddComponent<G>();
    }
    // Takes two frames, the press in the first and the release in the second, so the clicks of two
    // taps in a row lie two frames apart.
    void Tap(Vector2 p) {
        Input::InjectPress(0, p);
        h.Step();
        Input::InjectRelease(0, p);
        h.Step();
    }
    // Counts captured events by name since SetUp; the comparison adds 1 for each match.
    int Traced(const char* event) const {
        int n = 0;
        for (auto& e : Trace::Captured()) n += e["event"] == event;
        return n;
    }
    Testing::EngineHarness h;
};

// Compares with a tolerance because the edges come out of float multiplications by the canvas
// scale.
void ExpectRect(const Rect& r, float x, float y, float w, float hgt, float tol = 0.01f) {
    EXPECT_NEAR(r.x, x, tol);
    EXPECT_NEAR(r.y, y, tol);
    EXPECT_NEAR(r.width, w, tol);
    EXPECT_NEAR(r.height, hgt, tol);
}
}  // namespace

// Checks the scale without a canvas or a frame, from the passed screen size alone. The width ratio
// and the height ratio are blended as a geometric mean weighted by match, where 0 takes the width
// and 1 the height.
TEST(CanvasScalerMaths, ScaleFollowsTheScreenBlendedLogarithmically) {
    struct Case {
        float w, h, match, expected;
    };
    // For 1920 x 1080 the ratios are 1920 / 1334 = 1.4393 and 1080 / 750 = 1.44. The 2400 x 1080
    // case tells the blends apart: the geometric mean of 1.7991 and 1.44 is 1.6096, while a plain
    // average would give 1.6196, outside the tolerance.
    const Case cases[] = {
        {1334, 750, 0, 1},        {1334, 750, 1, 1},
        {2668, 1500, 0.5f, 2},    {1920, 1080, 1, 1.44f},
        {1920, 1080, 0, 1.4393f}, {2048, 1536, 1, 2.048f},
        {2048, 1536, 0, 1.5352f}, {2400, 1080, 0.5f, std::sqrt(2400.0f / 1334 * 1080.0f / 750)},
    };
    CanvasScaler s;
    s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {1334, 750};
    for (const Case& c : cases) {
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.ComputeScaleFactor(c.w, c.h), c.expected, 1e-3)
            << c.w << "x" << c.h << " match " << c.match;
    }
    s.referenceResolution = {0, 0};
    EXPECT_EQ(s.ComputeScaleFactor(1334, 750), 1) << "a broken design size must not divide by zero";
    // In this mode the screen size has no say: a 10 x 10 screen still gives the fixed factor.
    s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    s.scaleFactor = 2;
    EXPECT_EQ(s.ComputeScaleFactor(10, 10), 2);
}

// Places elements with typical anchor set-ups and compares their screen pixels, then checks
// nesting and the way back from a local position to an anchored one.
TEST_F(UiTest, RectanglesFollowAnchorsPivotSizeAndPosition) {
    Screen::Apply(*DeviceProfile::Find("phone"));  // 1920 x 1080: scale 1.44 matching height
    GameObject* canvas = MakeCanvas(1);
    struct Case {
        const char* name;
        Vector2 amin, amax, pivot, size, pos;
        Rect expected;  // screen pixels
    };
    const float s = 1.44f;
    // Expected values are canvas units times 1.44. The top-right case hangs by its own top-right
    // corner 20 units in from the edge, so its left edge is 20 + 200 = 220 units from the right.
    // With stretched anchors the size delta is added to the parent's size: -100 leaves a margin of
    // 50 on each side.
    const Case cases[] = {
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {0, 0},
         {960 - 72, 540 - 36, 144, 72}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 160}, {0, 0}, {0, 0, 1920, 160 * s}},
        {"top-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {200, 100},
         {-20, -10},
         {1920 - 220 * s, 1080 - 110 * s, 200 * s, 100 * s}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-100, -50},
         {0, 0},
         {50 * s, 25 * s, 1920 - 100 * s, 1080 - 50 * s}},
        {"band through the middle", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 750}, {0, 0}, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        auto* img = MakeElement(c.name, canvas, c.amin, c.amax, c.pivot, c.size, c.pos);
        // Applies the layout at once; without it ScreenRect would still measure the Transform as
        // it was before the anchors took effect.
        Canvas::ForceUpdateCanvases();
        Rect r = img->rectTransform()->ScreenRect();
        SCOPED_TRACE(c.name);
        ExpectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height, 0.05f);
    }
    // A child sits in its parent's rectangle, and a hand-set local position becomes the anchored one.
    auto* parent = MakeElement("parent", canvas, {0, 0}, {0, 0}, {0, 0}, {400, 300}, {100, 100});
    // The parent covers 100 to 500 across and 100 to 400 up, so a 50 x 50 child in its top-right
    // corner starts at 450, 350.
    auto* child = MakeElement("child", parent->gameObject(), {1, 1}, {1, 1}, {1, 1}, {50, 50}, {0, 0});
    Canvas::ForceUpdateCanvases();
    ExpectRect(child->rectTransform()->ScreenRect(), 450 * s, 350 * s, 50 * s, 50 * s, 0.05f);
    Vector3 lp = child->transform()->localPosition();
    // The local position is in canvas units, so the shift of 10 comes back as 10 in the anchored
    // position and not as 14.4.
    child->transform()->setLocalPosition({lp.x - 10, lp.y, 0});
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(child->rectTransform()->anchoredPosition.x, -10, 1e-3);
}

// Covers who gets a press when elements overlap, and what stops a press from becoming a click: a
// blocking cover, a release elsewhere and a control that is not interactable.
TEST_F(UiTest, ThePressGoesToTheTopmostTargetAndNotThroughIt) {
    GameObject* canvas = MakeCanvas();
    auto* under =
        MakeElement<Image>("Under", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 300}, {0, 0});
    auto* button = under->gameObject()->AddComponent<Button>();
    int clicks = 0;
    auto sub = button->OnClickAsObservable().Subscribe([&](Rx::Unit) { ++clicks; });
    // A label without raycast on top lets the press through; a panel with one blocks it.
    MakeElement<Text>("Label", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 300}, {0, 0})->text =
        "hi";
    auto* cover =
        MakeElement<Image>("Cover", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {200, 300}, {0, 0});
    h.Step();
    struct Case {
        Vector2 point;
        int clicks;
    };
    // The click counts are running totals. The button spans x 517 to 817 and the cover 667 to 867,
    // so 600 and 560 reach the button, 700 hits the cover, and 1000 lies outside both.
    const Case cases[] = {{{600, 375}, 1}, {{700, 375}, 1}, {{1000, 375}, 1}, {{560, 375}, 2}};
    for (const Case& c : cases) {
        Tap(c.point);
        EXPECT_EQ(clicks, c.clicks) << c.point.x;
    }
    EXPECT_EQ(EventSystem::RaycastTopmost({700, 375}), cover);
    // Turning the flag off lets the same point through to the button, though the cover is still
    // there.
    cover->raycastTarget = false;
    EXPECT_EQ(EventSystem::RaycastTopmost({700, 375}), under);
    // Sliding off the button before release is no click.
    Input::InjectPress(0, {600, 375});
    h.Step();
    // The point is outside the button, so the release finds nothing of it under the pointer.
    Input::InjectMove(0, {1200, 700});
    h.Step();
    Input::InjectRelease(0, {1200, 700});
    h.Step();
    EXPECT_EQ(clicks, 2);
    // An inactive button takes nothing.
    button->interactable = false;
    Tap({600, 375});
    EXPECT_EQ(clicks, 2);
    // Only the two accepted clicks were traced; the refused tap left no event, so the last one
    // captured is still the button's.
    EXPECT_EQ(Traced("buttonClicked"), 2);
    EXPECT_EQ(Trace::Captured().back()["name"], "Under");
}

// The inner image is 400 wide inside a 200 wide mask. Both points lie within the image, but (300,
// 50) is outside the mask and must hit nothing.
TEST_F(UiTest, AMaskClipsWhereChildrenCatchPointers) {
    GameObject* canvas = MakeCanvas();
    auto* view = MakeElement<Image>("View", canvas, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {0, 0});
    // Takes the view itself out of the running, so that a hit can come only from the inner image.
    view->raycastTarget = false;
    view->gameObject()->AddComponent<RectMask2D>();
    auto* inner = MakeElement<Image>("Inner", view->gameObject(), {0, 0}, {0, 0}, {0, 0}, {400, 100}, {0, 0});
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(EventSystem::RaycastTopmost({150, 50}), inner);
    EXPECT_EQ(EventSystem::RaycastTopmost({300, 50}), nullptr);
}

// Checks both sides of the throttle window, through real taps and through the trace.
TEST_F(UiTest, AThrottledButtonDropsAndDoesNotTraceClicksForThirtyFrames) {
    GameObject* canvas = MakeCanvas();
    auto* img =
        MakeElement<Image>("Retry", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
    auto* button = img->gameObject()->AddComponent<Button>();
    button->throttleFrames = ClickThrottleFrames;
    int clicks = 0;
    auto sub = button->OnClickAsObservable().Subscribe([&](Rx::Unit) { ++clicks; });
    h.Step();
    Tap({667, 375});  // accepted
    Tap({667, 375});  // two frames later: dropped
    EXPECT_EQ(clicks, 1);
    // The dropped tap left no trace, so the last event is still the accepted click and carries its
    // frame.
    const long long accepted = Trace::Captured().back()["frame"];
    // Stops short of the window's end because the press and the release take one more frame each.
    // The click falls on the release, 31 frames after the accepted one, and 31 is the first
    // distance that a throttle of 30 lets pass.
    h.StepUntil([&] { return Time::frameCount() >= accepted + 29; });
    Input::InjectPress(0, {667, 375});
    h.Step();
    Input::InjectRelease(0, {667, 375});
    h.Step();  // release at accepted + 30 + 1: past the 30 frames
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(Traced("buttonClicked"), 2);
}

// Goes through the ways a count-up can end: by reaching its duration, by a duration that is not
// positive, and by losing its owner.
TEST_F(UiTest, CountUpRisesOncePerFrameAndEndsBelowOneOrWithItsOwner) {
    GameObject* owner = GameObject::Create("owner");
    auto* c = owner->AddComponent<Image>();
    std::vector<float> values;
    bool done = false;
    // Quarters are exact in binary floating point, so the sums can be compared for equality. The
    // fourth frame reaches 1 and completes without a value; the fifth shows that nothing follows.
    h.delta = 0.25f;
    auto sub = CountUpAsObservable(c, 1.0f).Subscribe([&](float v) { values.push_back(v); },
                                                      [](std::exception_ptr) {}, [&] { done = true; });
    h.Step(5);
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_TRUE(done);

    // No frame is stepped here, so the completion has to come from within Subscribe.
    for (float bad : {0.0f, -1.0f}) {
        bool ended = false;
        int n = 0;
        CountUpAsObservable(c, bad).Subscribe([&](float) { ++n; }, [](std::exception_ptr) {},
                                              [&] { ended = true; });
        EXPECT_TRUE(ended);
        EXPECT_EQ(n, 0);
    }
    int after = 0;
    Ref<Component> held(c);  // raw pointers do not outlive a destroy; handles read null
    // Ten seconds is far more than the few quarter-second frames below, so only the loss of the
    // owner can stop the values.
    auto live = CountUpAsObservable(c, 10.0f).Subscribe([&](float) { ++after; });
    h.Step();
    Object::Destroy(owner);
    h.Step(3);
    // The destroy takes effect at the end of the next frame, which still counts.
    EXPECT_EQ(after, 2) << "no values once the owner is gone";
    bool ended = false;
    CountUpAsObservable(held.get(), 1.0f)
        .Subscribe([](float) {}, [](std::exception_ptr) {}, [&] { ended = true; });
    EXPECT_TRUE(ended) << "a gone owner completes at once";
}

// Sends presses and drags to a slider and a toggle, and checks the value together with the piece
// that shows it.
TEST_F(UiTest, ControlsTakeValuesFromPointers) {
    GameObject* canvas = MakeCanvas();
    // Slider across 400 units in the middle; a press at three quarters sets 0.75.
    auto* track =
        MakeElement<Image>("Track", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 40}, {0, 200});
    auto* slider = track->gameObject()->AddComponent<Slider>();
    auto* fill =
        MakeElement<Image>("Fill", track->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Keeps the fill, which lies over the track, from being the raycast target itself.
    fill->raycastTarget = false;
    // Assigned before the first step, so that the slider's Start already finds its fill.
    slider->fillRect = fill->rectTransform();
    // Toggle with a check mark.
    auto* box = MakeElement<Image>("Box", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {60, 60}, {0, 0});
    auto* toggle = box->gameObject()->AddComponent<Toggle>();
    auto* check =
        MakeElement<Image>("Check", box->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {-10, -10}, {0, 0});
    toggle->graphic = check;
    h.Step();
    // The track runs from x = 467 to 867 at height 575, so a press at 767 is 300 / 400 = 0.75 of
    // the way along.
    Tap({667 + 100, 375 + 200});
    EXPECT_NEAR(slider->value(), 0.75f, 1e-3);
    EXPECT_NEAR(fill->rectTransform()->anchorMax.x, 0.75f, 1e-3);
    Input::InjectPress(0, {667 + 100, 575});
    h.Step();
    // At x = 367 the share is -100 / 400 = -0.25, which is clamped to 0; the drag goes on although
    // the pointer has left the track.
    Input::InjectMove(0, {667 - 300, 575});  // past the left end
    h.Step();
    Input::InjectRelease(0, {667 - 300, 575});
    h.Step();
    EXPECT_EQ(slider->value(), 0);
    // The toggle has not been clicked yet, so it is its Start that has hidden the check mark.
    EXPECT_FALSE(check->gameObject()->activeSelf());
    Tap({667, 375});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(check->gameObject()->activeSelf());
    Tap({667, 375});
    EXPECT_FALSE(toggle->isOn());
}

// Follows one field through typing, deleting and both ways of ending an edit, with a three-byte
// character to show that the limit and the deletion count characters and not bytes.
TEST_F(UiTest, TextFieldKeepsWholeCharactersWithinItsLimit) {
    GameObject* canvas = MakeCanvas();
    auto* bg =
        MakeElement<Image>("Field", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 60}, {0, 0});
    auto* field = bg->gameObject()->AddComponent<InputField>();
    auto* label = MakeElement<Text>("Text", bg->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    field->textComponent = label;
    field->characterLimit = 4;
    std::vector<std::string> ended;
    auto sub = field->OnEndEditAsObservable().Subscribe([&](const std::string& s) { ended.push_back(s); });
    h.Step();
    Tap({667, 375});
    ASSERT_TRUE(field->isFocused());
    // Three characters in five bytes, which leaves room for one more under the limit of 4.
    field->AppendText("ab\xE3\x81\x82");  // "ab" + hiragana a
    // The literal is split after the stray byte because c and d are hex digits and would otherwise
    // be read as part of the escape.
    field->AppendText(
        "\xFF"
        "cd");  // a stray byte is dropped; "d" is past the limit
    EXPECT_EQ(field->text(),
              "ab\xE3\x81\x82"
              "c");
    field->Backspace();
    // The first deletion removed "c"; this one takes all three bytes of the hiragana together.
    field->Backspace();
    EXPECT_EQ(label->text, "ab");
    // Starting from "ab" the text goes through "abx", "ab" and "a" to "ay". The return then takes
    // the focus away, so "zz" reaches no field.
    Input::InjectText("x\b\by\nzz");  // typed keys arrive through the input layer; return ends
    h.Step();
    EXPECT_EQ(field->text(), "ay");
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"ay"}));
    Tap({667, 375});
    ASSERT_TRUE(field->isFocused());
    Tap({100, 100});  // elsewhere: the edit ends
    EXPECT_FALSE(field->isFocused());
    // The second edit changed nothing, yet its end is reported with the same text.
    EXPECT_EQ(ended, (std::vector<std::string>{"ay", "ay"}));
}

// Drags a list by one of its rows, then asks for a position beyond the end.
TEST_F(UiTest, ScrollViewDragsItsContentWithinBounds) {
    GameObject* canvas = MakeCanvas();
    auto* view =
        MakeElement<Image>("Scroll", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 300}, {0, 0});
    view->gameObject()->AddComponent<RectMask2D>();
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    // Content 900 high, top edge on the view's top edge.
    auto* content =
        MakeElement<Image>("Content", view->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 900}, {0, 0});
    auto* row = MakeElement<Image>("Row", content->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 100}, {0, 0});
    auto* rowButton = row->gameObject()->AddComponent<Button>();
    int rowClicks = 0;
    auto sub = rowButton->OnClickAsObservable().Subscribe([&](Rx::Unit) { ++rowClicks; });
    scroll->content = content->rectTransform();
    h.Step();
    // The view spans 225 to 525 in height and the content -375 to 525, so (225 + 375) / 600 = 1:
    // the top is showing.
    EXPECT_NEAR(scroll->normalizedPosition().y, 1, 1e-3);
    // Drag up 200 from the row: the content follows and the row gets no click.
    Input::InjectPress(0, {667, 500});
    h.Step();
    Input::InjectMove(0, {667, 600});
    h.Step();
    Input::InjectMove(0, {667, 700});
    h.Step();
    Input::InjectRelease(0, {667, 700});
    h.Step();
    // The position follows the whole distance from the press, 700 - 500 = 200, however the
    // movement was split over frames.
    EXPECT_NEAR(content->rectTransform()->anchoredPosition.y, 200, 1e-2);
    EXPECT_EQ(rowClicks, 0);
    // Far past the end: held at the bottom edge (600 = 900 - 300).
    scroll->SetNormalizedPosition({0, -5});
    // The request is clamped to 0. After the drag the position is 400 / 600 = 0.67, so the content
    // moves up another 400, from 200 to 600.
    EXPECT_NEAR(content->rectTransform()->anchoredPosition.y, 600, 1e-2);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0, 1e-3);
}

// Renders a real frame and reads pixels back, one inside and one outside each shape.
TEST_F(UiTest, CanvasesDrawOverTheCamerasPicture) {
    Gfx::Display display;
    ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
    GameObject* canvas = MakeCanvas();
    auto* red = MakeElement<Image>("Red", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {0, 0});
    red->color = Color::red();
    auto* pie = MakeElement<Image>("Pie", canvas, {1, 1}, {1, 1}, {1, 1}, {100, 100}, {0, 0});
    pie->color = Color::green();
    pie->type = Image::Type::Filled;
    pie->fillMethod = Image::FillMethod::Horizontal;
    pie->fillAmount = 0.5f;
    RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
    auto shot = Gfx::Screenshot::Capture(display);
    const int H = display.RenderHeight();
    // The tests count y from the bottom while the screenshot's rows count from the top, hence the
    // flip.
    auto at = [&](int x, int y) { return Gfx::Screenshot::PixelAt(shot.get(), x, H - 1 - y); };
    EXPECT_EQ(at(50, 50).r, 255);
    EXPECT_EQ(at(150, 50).r, 0);
    // The image covers x 1234 to 1334. Filled halfway from the left it ends at 1284, so 1259 is
    // green and 1309 is not.
    EXPECT_EQ(at(1334 - 75, 700).g, 255) << "the filled half";
    EXPECT_EQ(at(1334 - 25, 700).g, 0) << "the empty half";
}

// Checks that the group places rows from the top, that inactive rows take neither height nor
// spacing, and that the content's height follows the rows.
TEST_F(UiTest, VerticalLayoutStacksActiveRowsWithoutGapsAndTheFitterFollows) {
    GameObject* canvas = MakeCanvas();
    // A content area hanging from the top of a 400-unit view, rows of 50, 80 and 50.
    auto* view =
        MakeElement<Image>("View", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 400}, {0, 0});
    auto* content =
        MakeElement<Image>("Content", view->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 10}, {0, 0});
    auto* group = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The expected rectangles show the order: left 10, right 20, top 5, bottom 15. Rows are
    // therefore 300 - 10 - 20 = 270 wide.
    group->padding = {10, 20, 5, 15};
    group->spacing = 4;
    content->gameObject()->AddComponent<ContentSizeFitter>();
    std::vector<RectTransform*> rows;
    for (float height : {50.0f, 80.0f, 50.0f}) {
        // Anchors and positions are the group's to set; the row's height is its own.
        auto* row = MakeElement<Image>("Row", content->gameObject(), {0.3f, 0.2f}, {0.3f, 0.2f},
                                       {0.25f, 0.75f}, {17, height}, {99, 99});
        rows.push_back(row->rectTransform());
    }
    auto rect = [](RectTransform* rt) {
        // Relative to the view's top-left corner, y down, canvas units (scale 1 on this screen).
        Rect r = rt->ScreenRect();
        // The view's left edge is at 667 - 150 = 517 and its top at 375 + 200 = 575.
        return Rect{r.x - (667 - 150), (375 + 200) - r.yMax(), r.width, r.height};
    };
    Canvas::ForceUpdateCanvases();
    // Each top is the previous top plus its height and the spacing: 5, then 5 + 50 + 4 = 59, then
    // 59 + 80 + 4 = 143.
    ExpectRect(rect(rows[0]), 10, 5, 270, 50);
    ExpectRect(rect(rows[1]), 10, 59, 270, 80);
    ExpectRect(rect(rows[2]), 10, 143, 270, 50);
    ExpectRect(rect(content->rectTransform()), 0, 0, 300, 5 + 50 + 4 + 80 + 4 + 50 + 15);

    rows[1]->gameObject()->SetActive(false);
    Canvas::ForceUpdateCanvases();
    // The third row moves up to the hidden row's place, and one gap is left instead of two.
    ExpectRect(rect(rows[2]), 10, 59, 270, 50);
    ExpectRect(rect(content->rectTransform()), 0, 0, 300, 5 + 50 + 4 + 50 + 15);

    rows[0]->gameObject()->SetActive(false);
    rows[2]->gameObject()->SetActive(false);
    Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(content->rectTransform()->rect().height, 20, 0.01f) << "only the padding";
}

// Subscribes to both value streams, changes the controls, then ends one stream by disposing it and
// the other by destroying the control.
TEST_F(UiTest, ValueStreamsGiveTheCurrentValueThenChangesAndEndWithTheControl) {
    GameObject* go = GameObject::Create("Controls");
    auto* slider = go->AddComponent<Slider>();
    // The range has to be widened first, since SetValue(3) would be clamped to the default maximum
    // of 1.
    slider->maxValue = 10;
    slider->SetValue(3);
    auto* toggle = go->AddComponent<Toggle>();
    toggle->SetIsOn(true);
    std::vector<float> values;
    std::vector<bool> states;
    int completed = 0;
    auto a = SliderValueAsObservable(slider).Subscribe([&](float v) { values.push_back(v); },
                                                       [](std::exception_ptr) {}, [&] { ++completed; });
    auto b = ToggleValueAsObservable(toggle).Subscribe([&](bool v) { states.push_back(v); },
                                                       [](std::exception_ptr) {}, [&] { ++completed; });
    slider->SetValue(4);
    slider->SetValue(4);  // no change, no value
    toggle->SetIsOn(false);
    EXPECT_EQ(values, (std::vector<float>{3, 4}));
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    // Left before the destroy on purpose: a subscriber that has gone must not be told of the
    // control's end.
    b->Dispose();
    Object::Destroy(go);
    h.Step();
    EXPECT_EQ(completed, 1) << "the slider's stream ends with it; the left toggle stream does not complete";
    bool ended = false;
    // A null control completes within Subscribe, so no frame is needed.
    SliderValueAsObservable(nullptr).Subscribe([](float) {}, [](std::exception_ptr) {},
                                               [&] { ended = true; });
    EXPECT_TRUE(ended);
}

// Shows that a sprite made at run time takes the place of the image's file path, and that the
// image is drawn plainly once the sprite's texture is destroyed.
TEST_F(UiTest, AnImageShowsARuntimeSpriteUntilItsTextureGoes) {
    Gfx::Display display;
    ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
    // 2 x 1 pixels: left blue, right green; only the right one is the sprite.
    Texture2D* texture = Texture2D::Create(2, 1);
    // Point sampling takes one texel per drawn pixel without blending in its neighbour, so the
    // colour can be compared exactly.
    texture->filterMode = FilterMode::Point;
    texture->SetPixel32(0, 0, {0, 0, 255, 255});
    texture->SetPixel32(1, 0, {0, 255, 0, 255});
    GameObject* canvas = MakeCanvas();
    auto* image = MakeElement<Image>("Picture", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {0, 0});
    image->sprite = "no/such/file.png";
    image->overrideSprite = Sprite::Create(texture, Rect(1, 0, 1, 1));
    // Renders a new frame on each call, so the second check sees the image after the texture is
    // gone.
    auto centre = [&] {
        RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
        auto shot = Gfx::Screenshot::Capture(display);
        return Gfx::Screenshot::PixelAt(shot.get(), 50, display.RenderHeight() - 50);
    };
    EXPECT_EQ(centre(), (Gfx::Color32{0, 255, 0, 255}));
    Object::DestroyImmediate(texture);
    // Clears the path as well, so that neither a sprite nor a file name is left to draw from.
    image->sprite.clear();
    EXPECT_EQ(centre(), (Gfx::Color32{255, 255, 255, 255})) << "back to the plain shape in its colour";
}
