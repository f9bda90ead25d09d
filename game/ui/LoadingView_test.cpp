#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Time.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/platform/Input.h"
#include "game/ui/LoadingSpinner.h"
#include "game/ui/LoadingView.h"
#include "game/ui/UiTestSupport.h"

using namespace Plume;

namespace {
class LoadingViewTest : public Testing::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ASSERT_TRUE(h.Boot("MainGameUi"));
    }
    // The shipped loader template's view, built into the running scene.
    LoadingView* MakeView() {
        auto* original = Engine::AssetDatabase::LoadTemplate("templates/SceneLoader.json");
        EXPECT_NE(original, nullptr);
        // Only the view: a live scene loader would start changing scenes.
        Engine::Transform* view = original ? original->transform()->Find("View") : nullptr;
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        Engine::GameObject* copy = Engine::Instantiate(view->gameObject());
        return copy ? copy->GetComponent<LoadingView>() : nullptr;
    }
    std::string Dots(LoadingView* v) const { return v->loadingAnimationText->text; }
};
}  // namespace

TEST(LoadingViewDots, CountToString) {
    EXPECT_EQ(LoadingView::GetPointCountToString(3), "...");
    EXPECT_EQ(LoadingView::GetPointCountToString(1), ".");
    EXPECT_EQ(LoadingView::GetPointCountToString(0), "");
    EXPECT_EQ(LoadingView::GetPointCountToString(-2), "");
}

TEST_F(LoadingViewTest, TimedShowRunsTheDotsAndEndsOnTheHalfSecond) {
    LoadingView* v = MakeView();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->loadingAnimationText.get(), nullptr);
    h.delta = 0.125f;  // exact in binary: the 0.5 s ticks land on whole frames
    bool done = false;
    int elements = 0;
    auto sub = v->ShowLoading(1.0f).Subscribe([&](Engine::Rx::Unit) { ++elements; },
                                              [](std::exception_ptr) {}, [&] { done = true; });
    EXPECT_TRUE(v->gameObject()->activeSelf());
    EXPECT_EQ(Dots(v), "..") << "the first tick comes at once";
    h.Step(4);
    EXPECT_EQ(Dots(v), "...");
    EXPECT_FALSE(done);
    h.Step(3);
    EXPECT_FALSE(done);
    h.Step();
    EXPECT_TRUE(done) << "done at 1 s";
    EXPECT_EQ(elements, 1);
    EXPECT_FALSE(v->gameObject()->activeSelf());
    EXPECT_EQ(Traced("loadingView", "phase", "shown"), 1);
    EXPECT_EQ(Traced("loadingView", "phase", "hidden"), 1);

    // No time at all: the first tick is not taken.
    done = false;
    auto sub0 =
        v->ShowLoading(0).Subscribe([](Engine::Rx::Unit) {}, [](std::exception_ptr) {}, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(v->gameObject()->activeSelf());
}

TEST_F(LoadingViewTest, ThePlainShowAnimatesByItself) {
    LoadingView* v = MakeView();
    ASSERT_NE(v, nullptr);
    h.delta = 0.25f;
    v->ShowLoading();
    h.Step();  // 0.25 s
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        h.Step();
        seen.push_back(Dots(v));
    }
    // One step every 0.5 s, from one dot, wrapping after three.
    EXPECT_EQ(seen, (std::vector<std::string>{"..", "..", "...", "...", ".", ".", "..", ".."}));
    v->HideLoading();
    EXPECT_FALSE(v->gameObject()->activeSelf());
}

// While the view shows, no touch reaches what lies under it; a finger that went down on it stays
// away from the game until it is lifted, so hiding the view under a held finger taps nothing.
TEST_F(LoadingViewTest, WhileShownItTakesEveryTouch) {
    LoadingView* v = MakeView();
    ASSERT_NE(v, nullptr);
    const Engine::Vector2 centre{667, 375};
    v->ShowLoading();
    h.Step();
    Engine::Input::InjectPress(0, centre);
    h.Step();
    EXPECT_TRUE(Engine::Input::IsCaptured());
    EXPECT_EQ(Engine::Input::touchCount(), 0);
    v->HideLoading();
    h.Step();
    EXPECT_FALSE(Engine::Input::IsCaptured());
    EXPECT_EQ(Engine::Input::touchCount(), 0) << "the finger that went down on the cover";
    Engine::Input::InjectRelease(0, centre);
    h.Step();
    EXPECT_EQ(Engine::Input::touchCount(), 0);
    h.Step();
    Engine::Input::InjectPress(0, centre);
    h.Step();
    EXPECT_EQ(Engine::Input::touchCount(), 1) << "a new touch once the view is gone";
    Engine::Input::InjectRelease(0, centre);
    h.Step();
    // A destroyed view captures nothing.
    v->ShowLoading();
    h.Step();
    EXPECT_TRUE(Engine::Input::IsCaptured());
    Engine::Object::Destroy(v->gameObject());
    h.Step(2);
    EXPECT_FALSE(Engine::Input::IsCaptured());
}

// The indicator turns on unscaled time, so it keeps turning while the game is paused.
TEST_F(LoadingViewTest, TheIndicatorTurnsAlsoWhenTimeStands) {
    LoadingView* v = MakeView();
    ASSERT_NE(v, nullptr);
    auto* spinner = v->gameObject()->GetComponentInChildren<LoadingSpinner>(true);
    ASSERT_NE(spinner, nullptr);
    v->ShowLoading();
    h.Step();
    const float before = spinner->Angle();
    Engine::Time::setTimeScale(0);
    h.delta = 0.1f;
    h.Step(2);
    Engine::Time::setTimeScale(1);
    EXPECT_NEAR(std::fmod(spinner->Angle() - before + 360.0f, 360.0f), spinner->degreesPerSecond * 0.2f,
                0.5f);
}
