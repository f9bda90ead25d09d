/*
 * Turns mouse, finger and text events into one list of touches per frame. HandleSdlEvent and the
 * Inject calls only append to queues in the shared State; BeginFrame drains them, changes the
 * touches and puts back the events that have to wait a frame. UpdateVisible then takes out the
 * touches a capture holds, which gives the list that the game's getters read. The capture
 * callbacks live outside State, so they outlast a Reset.
 */
#include "engine/platform/Input.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_touch.h>
#include <SDL2/SDL_video.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "engine/base/Log.h"
#include "engine/platform/Screen.h"

namespace Engine {
namespace {

// Hover moves the mouse position without a touch; CancelAll names no finger and is turned into one
// Cancel per active touch in BeginFrame.
enum class Kind { Press, Move, Release, Cancel, CancelAll, Hover };

struct Pending {
    Kind kind;
    int id = 0;
    Vector2 position;
};

struct State {
    std::vector<Touch> touches;
    std::deque<Pending> queue;
    Vector2 mouse;
    bool sdlMouseHeld = false;
    std::map<SDL_FingerID, int> fingers;  // SDL finger -> our small id (1, 2, ...; 0 is the mouse)
    std::vector<Touch> visible;           // what the game reads: the touches minus the captured ones
    std::set<int> hidden;                 // fingers the capture holds until they end
    bool captured = false;
    std::string typedQueue;  // text since the last BeginFrame
    std::string typed;       // this frame's
};
State s;
std::function<bool()> captureFn;
std::map<int, std::function<bool()>> captureLayers;
int nextCaptureLayer = 1;

// Stops at the first callback that says yes, so the others may not be asked in that frame. A layer
// must not remove itself from inside its callback, because the loop still stands on its map entry.
bool AnyCapture() {
    if (captureFn && captureFn()) return true;
    for (auto& [id, layer] : captureLayers)
        if (layer && layer()) return true;
    return false;
}

// Finger ids are unique in the list, as BeginFrame adds a touch only when this finds none. The
// pointer is valid until the list grows or shrinks.
Touch* FindTouch(int id) {
    for (auto& t : s.touches) {
        if (t.fingerId == id) return &t;
    }
    return nullptr;
}

const Touch* FindVisible(int id) {
    for (auto& t : s.visible) {
        if (t.fingerId == id) return &t;
    }
    return nullptr;
}

bool IsOver(const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
}

// Flips y between top-left and bottom-left origin: on a screen 720 high, render y 100 becomes 620.
Vector2 RenderToScreen(Vector2 render) {
    return {render.x, static_cast<float>(Screen::height()) - render.y};
}

Vector2 MapWindow(const Input::MapFn& map, float x, float y) {
    return RenderToScreen(map ? map(x, y) : Vector2{x, y});
}

// SDL gives finger positions normalized to the window.
Vector2 MapFinger(const Input::MapFn& map, const SDL_TouchFingerEvent& f) {
    // An x of 0.5 in a window 800 wide is window pixel 400, which then goes through the map.
    // Without such a window the fractions are scaled to the screen itself, so the result is
    // already in render pixels and skips the map.
    if (SDL_Window* window = SDL_GetWindowFromID(f.windowID)) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return MapWindow(map, f.x * static_cast<float>(w), f.y * static_cast<float>(h));
    }
    return RenderToScreen(
        {f.x * static_cast<float>(Screen::width()), f.y * static_cast<float>(Screen::height())});
}

// Smallest id from 1 up that no SDL finger holds: with 1 and 3 in use it gives 2. An id is free as
// soon as the finger-up event is queued, so a new finger can get it while the old touch is still
// listed; BeginFrame makes that press wait.
int FreeFingerId() {
    std::set<int> used;
    for (auto& [sdl, id] : s.fingers) used.insert(id);
    int id = 1;
    while (used.count(id)) ++id;
    return id;
}

// Adds to the delta instead of setting it, so several moves in one frame sum up: x going 10, 14,
// 11 gives 4 - 3 = 1.
void MoveTo(Touch& t, Vector2 position) {
    t.deltaPosition += position - t.position;
    t.position = position;
}

}  // namespace

int Input::touchCount() {
    return static_cast<int>(s.visible.size());
}

Touch Input::GetTouch(int i) {
    if (i < 0 || i >= touchCount()) {
        Log::Errorf("Input.GetTouch({}): only {} touches this frame", i, touchCount());
        return {};
    }
    return s.visible[static_cast<size_t>(i)];
}

const std::vector<Touch>& Input::touches() {
    return s.visible;
}

const std::vector<Touch>& Input::RawTouches() {
    return s.touches;
}

void Input::SetCapture(std::function<bool()> capturing) {
    captureFn = std::move(capturing);
}

int Input::AddCapture(std::function<bool()> capturing) {
    captureLayers[nextCaptureLayer] = std::move(capturing);
    return nextCaptureLayer++;
}

void Input::RemoveCapture(int id) {
    captureLayers.erase(id);
}

// The answer from the last BeginFrame; adding or removing a capture shows here only after the next
// one.
bool Input::IsCaptured() {
    return s.captured;
}

// Reads finger 0 from the visible list, so a captured mouse counts as not pressed, and an injected
// finger 0 works like the real button.
bool Input::GetMouseButton(int button) {
    const Touch* t = button == 0 ? FindVisible(0) : nullptr;
    return t && !IsOver(*t);
}
bool Input::GetMouseButtonDown(int button) {
    const Touch* t = button == 0 ? FindVisible(0) : nullptr;
    return t && t->phase == TouchPhase::Began;
}
bool Input::GetMouseButtonUp(int button) {
    const Touch* t = button == 0 ? FindVisible(0) : nullptr;
    return t && IsOver(*t);
}
Vector2 Input::mousePosition() {
    return s.mouse;
}

void Input::HandleSdlEvent(const SDL_Event& e, const MapFn& map) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also send synthesized mouse events; their fingers arrive on their own.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            // Kept at event time, not in BeginFrame, so that motion arriving later in the same
            // batch is already told apart as a drag or a hover.
            s.sdlMouseHeld = true;
            s.queue.push_back(
                {Kind::Press, 0,
                 MapWindow(map, static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
            return;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            s.sdlMouseHeld = false;
            s.queue.push_back(
                {Kind::Release, 0,
                 MapWindow(map, static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            s.queue.push_back(
                {s.sdlMouseHeld ? Kind::Move : Kind::Hover, 0,
                 MapWindow(map, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
            return;
        case SDL_FINGERDOWN: {
            // A repeated down for a known finger is ignored; it would otherwise get a second id
            // and leave the first touch without a release.
            if (s.fingers.count(e.tfinger.fingerId)) return;
            int id = FreeFingerId();
            s.fingers[e.tfinger.fingerId] = id;
            s.queue.push_back({Kind::Press, id, MapFinger(map, e.tfinger)});
            return;
        }
        case SDL_FINGERMOTION: {
            auto it = s.fingers.find(e.tfinger.fingerId);
            if (it != s.fingers.end()) s.queue.push_back({Kind::Move, it->second, MapFinger(map, e.tfinger)});
            return;
        }
        case SDL_FINGERUP: {
            auto it = s.fingers.find(e.tfinger.fingerId);
            if (it == s.fingers.end()) return;
            s.queue.push_back({Kind::Release, it->second, MapFinger(map, e.tfinger)});
            s.fingers.erase(it);
            return;
        }
        case SDL_TEXTINPUT:
            s.typedQueue += e.text.text;
            return;
        case SDL_KEYDOWN:
            // Backspace and return do not come as text events, so they are added here, in order
            // with the typed text. Key repeats count too, so a held backspace keeps deleting.
            if (e.key.keysym.sym == SDLK_BACKSPACE) s.typedQueue += '\b';
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) s.typedQueue += '\n';
            return;
        case SDL_WINDOWEVENT:
            // A release outside the window may never arrive; holding a stroke forever is worse.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // With the flag and the finger map cleared, late motion is only a hover and late
                // finger events find no id. The cancel is queued behind what came before it and
                // ahead of any new press that reuses an id.
                s.sdlMouseHeld = false;
                s.fingers.clear();
                InjectCancelAll();
            }
            return;
        default:
            return;
    }
}

const std::string& Input::inputString() {
    return s.typed;
}

void Input::InjectText(const std::string& typed) {
    s.typedQueue += typed;
}

void Input::InjectPress(int fingerId, Vector2 position) {
    s.queue.push_back({Kind::Press, fingerId, position});
}
void Input::InjectMove(int fingerId, Vector2 position) {
    s.queue.push_back({Kind::Move, fingerId, position});
}
void Input::InjectRelease(int fingerId, Vector2 position) {
    s.queue.push_back({Kind::Release, fingerId, position});
}
void Input::InjectCancel(int fingerId, Vector2 position) {
    s.queue.push_back({Kind::Cancel, fingerId, position});
}
void Input::InjectCancelAll() {
    s.queue.push_back({Kind::CancelAll, 0, {}});
}

void Input::BeginFrame() {
    s.typed = std::move(s.typedQueue);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    s.typedQueue.clear();
    // Ended and canceled touches have had their one frame. They must go before the loop below,
    // which would turn them back into stationary ones.
    std::erase_if(s.touches, IsOver);
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }

    // A finger whose press or release must stay visible this frame: its later events wait, in order.
    std::set<int> waiting;
    std::deque<Pending> later;
    auto wait = [&](const Pending& p) {
        waiting.insert(p.id);
        later.push_back(p);
    };

    std::deque<Pending> queue;
    queue.swap(s.queue);
    while (!queue.empty()) {
        Pending p = queue.front();
        queue.pop_front();
        if (p.kind == Kind::Hover) {
            s.mouse = p.position;
            continue;
        }
        if (p.kind == Kind::CancelAll) {
            // Expanded here, where the active touches are known; queued in place to keep the order.
            std::vector<Pending> cancels;
            // Touches that are already over need no cancel. The new entries go to the front of the
            // queue, so they are applied before events that came after the focus loss.
            for (auto& t : s.touches) {
                if (!IsOver(t)) cancels.push_back({Kind::Cancel, t.fingerId, t.position});
            }
            queue.insert(queue.begin(), cancels.begin(), cancels.end());
            continue;
        }
        // Once one event of a finger waits, its later ones must too, or they would overtake it.
        // Press, release, press in one batch shows Began in this frame, Ended in the next and
        // Began again in the third.
        if (waiting.count(p.id)) {
            later.push_back(p);
            continue;
        }
        Touch* t = FindTouch(p.id);
        switch (p.kind) {
            case Kind::Press:
                if (t && IsOver(*t)) {
                    wait(p);
                } else if (t) {
                    // A press of a finger that is already down starts no second touch; it only
                    // moves the one there is.
                    MoveTo(*t, p.position);
                    if (t->phase == TouchPhase::Stationary && t->deltaPosition != Vector2{})
                        t->phase = TouchPhase::Moved;
                } else {
                    s.touches.push_back({p.id, p.position, {}, TouchPhase::Began});
                }
                break;
            case Kind::Move:
                // Without a touch there is nothing to move, so the event is dropped.
                if (!t) break;
                if (IsOver(*t)) {
                    wait(p);
                } else if (t->phase == TouchPhase::Began) {
                    t->position = p.position;  // a touch reports no motion in the frame it begins
                } else {
                    MoveTo(*t, p.position);
                    // The phase follows the net movement of the frame: a finger that moves away
                    // and back to the same spot ends up Stationary.
                    t->phase = t->deltaPosition != Vector2{} ? TouchPhase::Moved : TouchPhase::Stationary;
                }
                break;
            case Kind::Release:
            case Kind::Cancel:
                if (!t) break;
                // A touch that began in this frame keeps Began, so its end waits. A repeated
                // release waits as well and is dropped in the next frame, when the touch is gone.
                if (t->phase == TouchPhase::Began || IsOver(*t)) {
                    wait(p);
                } else {
                    MoveTo(*t, p.position);
                    t->phase = p.kind == Kind::Release ? TouchPhase::Ended : TouchPhase::Canceled;
                }
                break;
            default:
                break;
        }
        // The mouse follows finger 0 only for events that were really applied, not for waiting
        // ones. The second lookup catches a press that has just created the touch, for which t is
        // still null.
        if (p.id == 0 && !waiting.count(0) && (t || FindTouch(0))) s.mouse = p.position;
    }
    // Done before the capture callbacks run, so an event that one of them injects lands behind the
    // waiting ones and is not overwritten.
    s.queue = std::move(later);
    UpdateVisible();
}

// Rebuilds the game's list from the raw touches. The previous capture state tells the first
// captured frame, when held touches are shown as canceled, from the later ones.
void Input::UpdateVisible() {
    const bool wasCaptured = s.captured;
    s.captured = AnyCapture();
    std::vector<Touch> shown;
    for (const Touch& t : s.touches) {
        // Checked before the capture itself, so a touch that was hidden does not turn up halfway
        // through when the capture ends.
        if (s.hidden.count(t.fingerId)) continue;
        if (s.captured) {
            // Held from before: the game sees it end, once, as a cancel.
            bool held = wasCaptured ? false : t.phase != TouchPhase::Began;
            if (held && !IsOver(t)) {
                // Only the copy for the game is changed; the raw touch keeps its real phase for
                // the layer that reads it.
                Touch cancelled = t;
                cancelled.phase = TouchPhase::Canceled;
                shown.push_back(cancelled);
            }
            s.hidden.insert(t.fingerId);
            continue;
        }
        shown.push_back(t);
    }
    // A hidden finger is free again once its touch is gone.
    std::erase_if(s.hidden, [](int id) {
        const Touch* t = FindTouch(id);
        return !t;
    });
    s.visible = std::move(shown);
}

// Also drops the captured flag and the hidden fingers; the next BeginFrame asks the capture
// callbacks afresh.
void Input::Reset() {
    s = State{};
}

}  // namespace Engine
