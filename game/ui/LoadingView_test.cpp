#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/AssetDatabase.h"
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
    auto sub = v->ShowLoading(1.0f).Subscribe([&](Engine::Rx::Unit) { ++elements; }, [](std::exception_ptr) {},
                                              [&] { done = true; });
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
    auto sub0 = v->ShowLoading(0).Subscribe([](Engine::Rx::Unit) {}, [](std::exception_ptr) {}, [&] { done = true; });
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

