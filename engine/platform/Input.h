#pragma once
#include <SDL2/SDL_events.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Positions in screen pixels of the profile's screen (Screen::width() x height()), origin
// bottom-left, y up, whatever the window's size.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

// Touches of the current frame. Events (SDL or injected) are queued and applied in order at
// BeginFrame, which the frame loop calls once per frame at its poll phase. The mouse's left button
// is finger 0. Main thread only.
class Input {
public:
    // Active touches in the order they began, plus those that ended this frame.
    static int touchCount();
    // Logged and a default touch when i is out of range.
    static Touch GetTouch(int i);
    static const std::vector<Touch>& touches();

    // Button 0 (left) only; other buttons read false.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);  // pressed this frame
    static bool GetMouseButtonUp(int button);    // released this frame
    static Vector2 mousePosition();

    // Turns window pixels into render pixels (origin top-left, y down).
    using MapFn = std::function<Vector2(float windowX, float windowY)>;
    // Queues mouse (left button, motion), finger, text, edit-key and focus-loss events; others are
    // ignored.
    // A null map treats window pixels as render pixels.
    static void HandleSdlEvent(const SDL_Event& event, const MapFn& map);

    // Text typed this frame (UTF-8), with '\b' for each backspace and '\n' for return, in order.
    static const std::string& inputString();
    static void InjectText(const std::string& typed);

    // Tests and bots: screen pixels, origin bottom-left.
    static void InjectPress(int fingerId, Vector2 position);
    static void InjectMove(int fingerId, Vector2 position);
    static void InjectRelease(int fingerId, Vector2 position);
    // That finger's touch ends as Canceled (a replayed cancel).
    static void InjectCancel(int fingerId, Vector2 position);
    // Every active touch ends as Canceled (focus lost).
    static void InjectCancelAll();

    // Ages last frame's touches (Began -> Stationary, Moved -> Stationary, Ended and Canceled
    // removed), then applies queued events in order. A touch that began or ended this frame keeps
    // that phase for the frame: later events of the same finger wait for the next BeginFrame.
    static void BeginFrame();

    // Tests: no touches, nothing queued; the capture is kept.
    static void Reset();

    // A full-screen layer (an ad, a modal overlay) that takes every touch while `capturing` returns
    // true: the touches above then read empty, a touch held when the capture began ends once as
    // Canceled, and a touch that began under the capture stays hidden until it ends. The layer itself
    // reads RawTouches(). Asked once per frame, at BeginFrame. Null: no capture.
    static void SetCapture(std::function<bool()> capturing);
    // Another such layer beside that one (a loading cover); the touches are captured while any
    // layer captures. Returns an id for RemoveCapture.
    static int AddCapture(std::function<bool()> capturing);
    static void RemoveCapture(int id);
    static bool IsCaptured();
    // Every touch of the frame, captured or not.
    static const std::vector<Touch>& RawTouches();

private:
    static void UpdateVisible();
};

}  // namespace Engine
