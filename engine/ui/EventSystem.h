#pragma once
#include <optional>

#include "engine/base/Math.h"

namespace Engine {
class GameObject;
}

namespace Engine::UI {

class Graphic;
class InputField;
class UIBehaviour;

// Turns the frame's touches into pointer events on interface elements: a press goes to the
// nearest handler above the topmost raycast target under the finger; releasing over the same
// handler, without a drag having started, is a click. Runs once per frame right after input is
// read (a module frame hook). Main thread only.
class EventSystem {
public:
    // The topmost raycast target under a screen point (origin bottom-left), or null.
    static Graphic* RaycastTopmost(Vector2 screenPoint);
    // Whether a screen point lies on a raycast target of any canvas (play input should ignore it).
    static bool IsPointerOverUI(Vector2 screenPoint);
    // Whether that finger's current press began on an interface element.
    static bool IsPointerOverGameObject(int fingerId);

    static InputField* FocusedInputField();
    static void SetFocusedInputField(InputField* field);

    // One frame of pointer processing (called by the frame hook; tests may call it directly).
    static void Process();
    // Drag distance in screen pixels before a press becomes a drag.
    static constexpr float DragThreshold = 10;
    // Drops every press in progress (start of a run).
    static void Reset();
};

}  // namespace Engine::UI
