// The bot's overlay handlers: asked first each frame; a point they return is tapped instead of
// the bot's own step.
#include <gtest/gtest.h>

#include "game/play/PlayTestSupport.h"

namespace Plume {
namespace {

class AutoPlayerTest : public Testing::PlayFixture {
public:
    // Only the test's own handlers go: those other rooms register at start-up (during the boot,
    // after these) stay for the later tests of the process.
    std::vector<int> added;
    void Add(AutoPlayer::OverlayHandler handler) {
        added.push_back(AutoPlayer::AddOverlayHandler(std::move(handler)));
    }
    void RemoveAdded() {
        for (int id : added) AutoPlayer::RemoveOverlayHandler(id);
        added.clear();
    }
    void TearDown() override {
        RemoveAdded();
        PlayFixture::TearDown();
    }
};

TEST_F(AutoPlayerTest, AnOverlayPointIsTappedBeforeTheBotPlaysOn) {
    SetSaved(3);
    LaunchOptions::Current().autoplay = true;
    int asked = 0;
    bool tappedThere = false;
    Add([&]() -> std::optional<Engine::Vector2> {
        if (++asked > 30) return std::nullopt;  // the overlay goes away after a while
        return Engine::Vector2{40, 40};
    });
    Add([&]() -> std::optional<Engine::Vector2> {
        if (asked <= 30) ADD_FAILURE() << "a later handler is asked while an earlier one answers";
        return std::nullopt;
    });
    ASSERT_TRUE(BootToStage());
    ASSERT_TRUE(h.StepUntil(
        [&] {
            for (const Engine::Touch& t : Engine::Input::touches())
                tappedThere = tappedThere || (t.position.x == 40 && t.position.y == 40);
            return asked > 30;
        },
        200));
    EXPECT_TRUE(tappedThere);
    EXPECT_EQ(Count("strokeStarted"), 0);
    const size_t withStartup = AutoPlayer::OverlayHandlerCount();
    RemoveAdded();
    EXPECT_EQ(AutoPlayer::OverlayHandlerCount(), withStartup - 2);
    // Without the overlay the bot draws and clears.
    ASSERT_TRUE(StepUntilCount("cleared", 1, 1200));
    EXPECT_EQ(Count("strokeStarted"), 2);
}

}  // namespace
}  // namespace Plume
