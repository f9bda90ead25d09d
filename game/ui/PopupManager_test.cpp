/*
 * Drives real popups from the manager with simulated taps and checks their texts, the order of
 * their callbacks, their trace records and what is left under the holder. Each test starts from a
 * booted scene and the shared manager. Frames are stepped between creating a popup and tapping it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/BasePopup.h"
#include "game/ui/PopupManager.h"
#include "game/ui/UiTestSupport.h"

using namespace Plume;

namespace {
class PopupTest : public Testing::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ASSERT_TRUE(h.Boot("MainGameUi"));
        manager = PopupManager::Instance();
        ASSERT_NE(manager, nullptr);
    }
    // Taps are given in screen coordinates, so the button's rectangle is converted first.
    Engine::Vector2 Center(Engine::UI::Button* b) const { return b->rectTransform()->ScreenRect().center(); }
    PopupManager* manager = nullptr;
};
}  // namespace

TEST_F(PopupTest, TheOkPopupClosesOnceForTwoQuickTaps) {
    EXPECT_EQ(PopupManager::Instance(), manager) << "one manager for the run";
    OkPopup* popup = manager->GetOkPopup();
    ASSERT_NE(popup, nullptr);
    popup->Init("Saved!");
    EXPECT_EQ(popup->messageText->text, "Saved!");
    int closed = 0;
    // Counts the calls rather than noting one, so a second close from the second tap would show as
    // 2.
    popup->ClosedEvent = [&] { ++closed; };
    h.Step();
    EXPECT_EQ(Traced("popupOpened", "kind", "ok"), 1);
    // Taken once, before the first tap, because the popup may be gone by the second.
    Engine::Vector2 ok = Center(popup->closeButton.get());
    Tap(ok);
    Tap(ok);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Traced("popupClosed", "kind", "ok"), 1);
    EXPECT_EQ(manager->popupHolderTr->childCount(), 0);
}

TEST_F(PopupTest, YesHidesFirstThenAnswersAndNoOnlyCloses) {
    std::vector<std::string> order;
    YesNoPopup* popup = manager->GetYesNoPopup();
    ASSERT_NE(popup, nullptr);
    // The four-argument form sets both button labels; the shorter one used below leaves them out.
    popup->Init("Retry?", "Sure", "Nope", [&] { order.push_back("yes"); });
    popup->ClosedEvent = [&] { order.push_back("closed"); };
    EXPECT_EQ(popup->yesButtonText->text, "Sure");
    EXPECT_EQ(popup->noButtonText->text, "Nope");
    h.Step();
    Tap(Center(popup->yesButton.get()));
    // The order matters: a yes handler that opens something new runs after this popup has reported
    // its closing.
    EXPECT_EQ(order, (std::vector<std::string>{"closed", "yes"}));

    order.clear();
    YesNoPopup* second = manager->GetYesNoPopup();
    second->Init("Quit?", [&] { order.push_back("yes"); });
    second->ClosedEvent = [&] { order.push_back("closed"); };
    h.Step();
    Tap(Center(second->closeButton.get()));
    EXPECT_EQ(order, (std::vector<std::string>{"closed"}));
    // Two in total, since the records of both popups in this test are counted.
    EXPECT_EQ(Traced("popupOpened", "kind", "yesno"), 2);
    EXPECT_EQ(Traced("popupClosed", "kind", "yesno"), 2);
}

TEST_F(PopupTest, DeleteAllRemovesEveryPopupWithoutTheirEvents) {
    int closed = 0;
    for (int i = 0; i < 3; ++i) manager->GetOkPopup()->ClosedEvent = [&] { ++closed; };
    EXPECT_EQ(manager->popupHolderTr->childCount(), 3);
    manager->DeleteAll();
    // The destroyed popups leave the holder at the end of a frame, so the count is read after a
    // step.
    h.Step();
    EXPECT_EQ(manager->popupHolderTr->childCount(), 0);
    EXPECT_EQ(closed, 0);
}
