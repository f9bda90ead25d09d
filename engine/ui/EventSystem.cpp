/*
 * Turns the frame's typed text and touches into calls on interface components. A touch that begins
 * is raycast once, and the handlers found are kept in a Press under its finger id; its later moves
 * and its release go to those handlers, wherever the finger is by then. The presses and the
 * focused field share one static state, which Process updates in a fixed order: text first, then
 * touches, then the removal of presses whose touch has vanished.
 */
#include "engine/ui/EventSystem.h"

#include <cmath>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

namespace {
// What one finger started. pressPosition stays fixed and is what the drag threshold is measured
// from, while lastPosition follows the finger and yields the deltas. overUi can be true with both
// handlers empty, when the graphic hit has nobody listening.
struct Press {
    Ref<UIBehaviour> clickHandler;
    Ref<UIBehaviour> dragHandler;
    Vector2 pressPosition;
    Vector2 lastPosition;
    bool dragging = false;
    bool overUi = false;
};

struct State {
    std::map<int, Press> presses;
    Ref<InputField> focused;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
State& S() {
    static State s;
    return s;
}

template <typename Want>
UIBehaviour* NearestHandler(Graphic* from, Want want) {
    // Climbs from the graphic to its ancestors, which lets a label inside a button find the
    // button. The root canvas's own components are still asked before the walk stops there. A null
    // graphic gives null.
    for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent()) {
        GameObject* go = t->gameObject();
        if (!go) break;
        for (UIBehaviour* b : go->GetComponents<UIBehaviour>()) {
            if (b->isActiveAndEnabled() && want(b)) return b;
        }
        if (go->GetComponent<Canvas>() && go->GetComponent<Canvas>()->isRootCanvas()) break;
    }
    return nullptr;
}

// A graphic that fails here lets the pointer through to the one below it. One without a
// RectTransform never blocks.
bool Blocks(const DrawnGraphic& d, Vector2 p) {
    Graphic* g = d.graphic;
    if (!g->raycastTarget || !g->isActiveAndEnabled()) return false;
    if (!d.clip.Contains(p) && !(p.x == d.clip.xMax() || p.y == d.clip.yMax())) return false;
    RectTransform* rt = g->rectTransform();
    return rt && rt->ContainsScreenPoint(p);
}

// A press or release goes to the handler, then to the other pieces of its object that listen to
// presses (event triggers added after a button).
template <typename Send>
void SendToListeners(UIBehaviour* handler, Send send) {
    // The object is held before the call because a handler may destroy it; the others are then
    // skipped. The handler itself is left out of the loop so that it is not told twice.
    Ref<GameObject> go(handler->gameObject());
    send(handler);
    if (!go) return;
    for (UIBehaviour* b : go->GetComponents<UIBehaviour>()) {
        if (b != handler && b->isActiveAndEnabled() && b->ListensToPresses()) send(b);
    }
}

// The click goes to the handler, then to the other pieces of its object that listen (sounds).
void SendClick(UIBehaviour* handler, const PointerEventData& e) {
    Ref<GameObject> go(handler->gameObject());
    handler->OnPointerClick(e);
    if (!go) return;
    for (UIBehaviour* b : go->GetComponents<UIBehaviour>()) {
        // Unlike presses, clicks are not filtered by ListensToPresses: every active component of
        // the object is called.
        if (b != handler && b->isActiveAndEnabled()) b->OnPointerClick(e);
    }
}

// The delta runs from the last recorded position, so callers must build the data before moving
// lastPosition on: from x = 100 to x = 112 gives 12.
PointerEventData MakeData(int id, const Press& press, Vector2 position) {
    PointerEventData e;
    e.pointerId = id;
    e.position = position;
    e.pressPosition = press.pressPosition;
    e.delta = {position.x - press.lastPosition.x, position.y - press.lastPosition.y};
    e.dragging = press.dragging;
    return e;
}
}  // namespace

// Searches backwards because the last graphic drawn is the topmost. Each call lays out the
// canvases again through CollectGraphics.
Graphic* EventSystem::RaycastTopmost(Vector2 p) {
    auto graphics = CollectGraphics();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        if (Blocks(*it, p)) return it->graphic;
    }
    return nullptr;
}

bool EventSystem::IsPointerOverUI(Vector2 p) {
    return RaycastTopmost(p) != nullptr;
}

// Answers from the recorded press without a new raycast, so it tells where the finger went down,
// not where it is now. An unknown finger gives false.
bool EventSystem::IsPointerOverGameObject(int fingerId) {
    auto it = S().presses.find(fingerId);
    return it != S().presses.end() && it->second.overUi;
}

InputField* EventSystem::FocusedInputField() {
    return S().focused.get();
}

void EventSystem::SetFocusedInputField(InputField* field) {
    InputField* old = S().focused.get();
    // The new focus is stored before the old field is deactivated, so code run by that call
    // already sees the new one. Focusing the same field again does not deactivate it.
    S().focused = field;
    if (old && old != field) old->DeactivateInputField();
}

// Forgets presses and focus silently: no release, end of drag or deactivation is sent.
void EventSystem::Reset() {
    S().presses.clear();
    S().focused = nullptr;
}

void EventSystem::Process() {
    State& s = S();
    // Typed text goes to the focused field; return ends the edit.
    if (InputField* f = s.focused.get(); f && !Input::inputString().empty() && !Input::IsCaptured()) {
        // Plain characters are gathered into runs and flushed before each control character, which
        // keeps the edits in typing order: "ab", backspace, "c" appends "ab", removes one
        // character, then appends "c". Anything after a return is dropped.
        std::string run;
        for (char c : Input::inputString()) {
            if (c != '\b' && c != '\n') {
                run += c;
                continue;
            }
            if (!run.empty()) f->AppendText(run), run.clear();
            if (c == '\b') f->Backspace();
            if (c == '\n') {
                f->DeactivateInputField();
                break;
            }
        }
        // The calls above may have moved the focus, so the remaining run is added only if this
        // field still has it.
        if (!run.empty() && s.focused.get() == f) f->AppendText(run);
    }
    for (const Touch& t : Input::touches()) {
        const int id = t.fingerId;
        if (t.phase == TouchPhase::Began) {
            Press press;
            press.pressPosition = press.lastPosition = t.position;
            Graphic* hit = RaycastTopmost(t.position);
            press.overUi = hit != nullptr;
            press.clickHandler = NearestHandler(hit, [](UIBehaviour* b) { return b->HandlesClick(); });
            press.dragHandler = NearestHandler(hit, [](UIBehaviour* b) { return b->HandlesDrag(); });
            // A press elsewhere ends a text edit.
            if (InputField* f = s.focused.get(); f && press.clickHandler.get() != f)
                f->DeactivateInputField();
            // Stored even when nothing was hit, so that IsPointerOverGameObject can answer for
            // this finger. A leftover press with the same id is overwritten.
            s.presses[id] = press;
            const PointerEventData down = MakeData(id, press, t.position);
            if (UIBehaviour* h = press.clickHandler.get())
                SendToListeners(h, [&](UIBehaviour* b) { b->OnPointerDown(down); });
            else if (UIBehaviour* d = press.dragHandler.get())
                SendToListeners(d, [&](UIBehaviour* b) { b->OnPointerDown(down); });
            continue;
        }
        auto it = s.presses.find(id);
        // A touch whose beginning was not recorded, for instance because Reset ran in between, is
        // ignored until it begins again.
        if (it == s.presses.end()) continue;
        Press& press = it->second;
        if (t.phase == TouchPhase::Moved) {
            UIBehaviour* d = press.dragHandler.get();
            float dx = t.position.x - press.pressPosition.x, dy = t.position.y - press.pressPosition.y;
            // Measured from where the finger went down, so slow movement adds up: an offset of (3,
            // 4) counts as 5. The move that crosses the threshold sends both OnBeginDrag and
            // OnDrag.
            if (d && !press.dragging && std::sqrt(dx * dx + dy * dy) >= DragThreshold) {
                press.dragging = true;
                d->OnBeginDrag(MakeData(id, press, t.position));
            }
            if (d && press.dragging) d->OnDrag(MakeData(id, press, t.position));
            // Updated below the threshold too, so the first OnDrag carries only the latest
            // movement, not the whole way from the press.
            press.lastPosition = t.position;
            continue;
        }
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            PointerEventData e = MakeData(id, press, t.position);
            UIBehaviour* h = press.clickHandler.get();
            UIBehaviour* d = press.dragHandler.get();
            if (h)
                SendToListeners(h, [&](UIBehaviour* b) { b->OnPointerUp(e); });
            else if (d)
                SendToListeners(d, [&](UIBehaviour* b) { b->OnPointerUp(e); });
            // Sent after the release and before any click. A cancelled touch also ends its drag,
            // but never clicks.
            if (d && press.dragging) d->OnEndDrag(e);
            // A drag of another handler (a scroll view under a button) takes the click away.
            const bool dragTookIt = press.dragging && d && d != h;
            if (h && t.phase == TouchPhase::Ended && !dragTookIt) {
                // A second raycast checks that the finger was lifted over the same handler;
                // sliding off a button before letting go gives no click.
                Graphic* hit = RaycastTopmost(t.position);
                if (NearestHandler(hit, [](UIBehaviour* b) { return b->HandlesClick(); }) == h)
                    SendClick(h, e);
            }
            s.presses.erase(it);
        }
    }
    // Presses whose touch is gone (a reset input) are dropped.
    for (auto it = s.presses.begin(); it != s.presses.end();) {
        bool live = false;
        for (const Touch& t : Input::touches()) live = live || t.fingerId == it->first;
        // erase returns the following element, so the loop never steps from a removed one.
        it = live ? std::next(it) : s.presses.erase(it);
    }
}

}  // namespace Engine::UI
