#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace Engine::UI {

class RectTransform;

// One pointer (touch or mouse finger) as the event system reports it to handlers.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position;       // screen pixels, origin bottom-left
    Vector2 pressPosition;  // where the press began
    Vector2 delta;          // since the last event
    bool dragging = false;
};

// Base of interface components that take pointer events. The event system sends a press to the
// nearest handler above the topmost raycast target, and a click when the press is released over it
// without having turned into a drag of another handler.
class UIBehaviour : public Behaviour {
    ENGINE_TYPE(UIBehaviour, Behaviour, "Engine.UI.UIBehaviour")

public:
    // Which events this component takes; the event system looks for the nearest taker of each.
    virtual bool HandlesClick() const { return false; }
    virtual bool HandlesDrag() const { return false; }
    // Also hears the presses and releases that another handler on its own object takes.
    virtual bool ListensToPresses() const { return false; }

    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}

    void Awake() override;
    RectTransform* rectTransform() const;
};

}  // namespace Engine::UI
