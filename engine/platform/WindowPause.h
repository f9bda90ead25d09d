#pragma once

namespace Engine {

// Whether a window's application counts as paused, from its window events: while it is minimised
// or hidden, or while another window has the focus (as a phone pauses an app sent to the
// background). The host feeds it the window's events and reports changes to Application.
class WindowPause {
public:
    enum class Event { Minimized, Hidden, Restored, Shown, FocusLost, FocusGained };
    // Takes one event; returns whether the application is paused after it.
    bool Apply(Event event);
    bool Paused() const { return minimized || !focused; }

private:
    bool minimized = false;
    bool focused = true;
};

}  // namespace Engine
