/*
 * Drives the touch queries with injected input and checks every one of them against each scenario.
 * A scenario is a function that injects events and then calls BeginFrame, which makes them visible
 * to the queries. Scenarios of several frames leave only the last one to be examined, so phases
 * such as held, ended and cancelled can be told apart.
 */
#include "lib/foundation/core/InputManager.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/platform/Input.h"

using Engine::Input;
using Engine::Vector2;
using Zelk::InputManager;

namespace {

struct InputManagerTest : ::testing::Test {
    // Injected touches live in global input state, so the fixture clears it on both sides of a
    // test.
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

TEST_F(InputManagerTest, QueriesFollowTheCountAndTheFirstTouchsPhase) {
    struct Case {
        const char* name;
        std::function<void()> frames;  // injections then BeginFrame, as many frames as needed
        bool single, dbl, multi, any, began, ended;
        Vector2 singlePos, firstPos;
        float distance;
    } cases[] = {
        {"none", [] { Input::BeginFrame(); }, false, false, false, false, false, false, {}, {}, 0},
        {"one begins",
         [] {
             // The finger id is 3, not 0, which shows that the queries go by place in the touch
             // list and not by id.
             Input::InjectPress(3, {10, 20});
             Input::BeginFrame();
         },
         true,
         false,
         false,
         true,
         true,
         false,
         {10, 20},
         {10, 20},
         0},
        {"one held",
         [] {
             Input::InjectPress(3, {10, 20});
             Input::BeginFrame();
             // The second frame moves the touch past Began: it still counts and reports the new
             // position, but no longer as begun.
             Input::InjectMove(3, {12, 20});
             Input::BeginFrame();
         },
         true,
         false,
         false,
         true,
         false,
         false,
         {12, 20},
         {12, 20},
         0},
        {"one lifts",
         [] {
             Input::InjectPress(3, {10, 20});
             Input::BeginFrame();
             // A lifted touch is still listed in the frame it ends, so the count stays 1 and the
             // position is where it was released.
             Input::InjectRelease(3, {11, 21});
             Input::BeginFrame();
         },
         true,
         false,
         false,
         true,
         false,
         true,
         {11, 21},
         {11, 21},
         0},
        {"one cancelled",
         [] {
             Input::InjectPress(3, {10, 20});
             Input::BeginFrame();
             // A cancelled touch is listed for this frame as well, but its phase is not Ended, so
             // both phase queries are false.
             Input::InjectCancel(3, {10, 20});
             Input::BeginFrame();
         },
         true,
         false,
         false,
         true,
         false,
         false,
         {10, 20},
         {10, 20},
         0},
        {"two",
         [] {
             Input::InjectPress(1, {0, 0});
             Input::BeginFrame();
             // The second finger lands a frame later. The first is no longer in its Began phase,
             // so IsBeganSingleTap is false although another touch has just begun.
             Input::InjectPress(2, {30, 40});
             Input::BeginFrame();
         },
         false,
         true,
         true,
         true,
         false,
         false,
         {},
         {0, 0},
         50},
        {"three",
         [] {
             // All three begin in one frame and the first one pressed leads the list. The single
             // position and the pair distance fall back to zero, while the first position is still
             // reported.
             Input::InjectPress(1, {5, 5});
             Input::InjectPress(2, {30, 40});
             Input::InjectPress(4, {1, 1});
             Input::BeginFrame();
         },
         false,
         false,
         true,
         true,
         true,
         false,
         {},
         {5, 5},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not once per row, so touches from the previous
        // scenario are cleared here.
        Input::Reset();
        c.frames();
        EXPECT_EQ(InputManager::IsSingleTap(), c.single);
        EXPECT_EQ(InputManager::IsDoubleTap(), c.dbl);
        EXPECT_EQ(InputManager::IsMultiTap(), c.multi);
        EXPECT_EQ(InputManager::IsMoreThanSingleTap(), c.any);
        EXPECT_EQ(InputManager::IsBeganSingleTap(), c.began);
        EXPECT_EQ(InputManager::IsEndSingleTap(), c.ended);
        EXPECT_EQ(InputManager::SinglePosition(), c.singlePos);
        EXPECT_EQ(InputManager::FirstPosition(), c.firstPos);
        EXPECT_FLOAT_EQ(InputManager::DoubleDistance(), c.distance);
    }
}

}  // namespace
