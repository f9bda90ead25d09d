/*
 * Checks the pause rule on sequences of window events, then how Application reports a pause set
 * directly. The two are tested apart: no window event reaches Application here.
 */
#include "engine/platform/WindowPause.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Trace.h"
#include "engine/platform/Application.h"

namespace Engine {
namespace {

using E = WindowPause::Event;

TEST(WindowPauseTest, MinimisedOrUnfocusedIsPausedUntilBothComeBack) {
    struct Case {
        const char* what;
        std::vector<E> events;
        bool paused;
    } cases[] = {
        {"nothing yet", {}, false},
        {"minimised", {E::Minimized}, true},
        {"minimised and restored", {E::Minimized, E::Restored}, false},
        {"focus lost", {E::FocusLost}, true},
        {"focus back", {E::FocusLost, E::FocusGained}, false},
        // Minimising also takes the focus; restoring alone is not enough while another window has it.
        {"restored, still unfocused", {E::FocusLost, E::Minimized, E::Restored}, true},
        {"restored and focused", {E::FocusLost, E::Minimized, E::Restored, E::FocusGained}, false},
        {"hidden then shown", {E::Hidden, E::Shown}, false},
    };
    for (const Case& c : cases) {
        // A new object for each case, as the flags carry over from event to event.
        WindowPause w;
        for (E e : c.events) w.Apply(e);
        EXPECT_EQ(w.Paused(), c.paused) << c.what;
    }
}

TEST(WindowPauseTest, ApplicationTellsEachChangeOnceAndTracesIt) {
    Application::Reset();
    Trace::CaptureBegin();
    std::vector<bool> told;
    auto id = Application::pauseChanged().Add([&](bool p) { told.push_back(p); });
    Application::SetPaused(true);
    // The same state again: neither the listener nor the trace may hear of it.
    Application::SetPaused(true);
    Application::SetPaused(false);
    // The listener refers to the local told, so it goes before the test ends.
    Application::pauseChanged().Remove(id);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    int traced = 0;
    // The comparison adds 1 for a pause event and 0 for anything else in the trace.
    for (auto& e : Trace::Captured()) traced += e["event"] == "applicationPause";
    EXPECT_EQ(traced, 2);
    Trace::CaptureEnd();
    EXPECT_FALSE(Application::isPaused());
}

}  // namespace
}  // namespace Engine
