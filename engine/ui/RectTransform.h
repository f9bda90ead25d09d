#pragma once
#include <array>

#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace Engine::UI {

// The rectangle of an interface element, placed inside its parent's rectangle by anchors (shares of
// the parent's size), a pivot (share of its own size), a size delta and an anchored position (canvas
// units). It sits beside the object's Transform and keeps that Transform's local position at the
// pivot, so the Transform's world space is the canvas's: screen pixels, origin bottom-left, y up.
// Rotation and scale come from the Transform. Main thread only.
class RectTransform : public Component {
    ENGINE_TYPE(RectTransform, Component, "Engine.UI.RectTransform")

public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};
    // Pivot relative to the anchors' reference point (their span, taken at the pivot's share).
    Vector2 anchoredPosition{0, 0};

    // The rectangle in its own local space: x, y is the bottom-left corner relative to the pivot.
    Rect rect() const;
    // The rectangle of the parent element (or the canvas); the screen when there is none.
    Rect ParentRect() const;
    RectTransform* parentRectTransform() const;

    // Corners in world (screen) space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetWorldCorners() const;
    // Axis-aligned bounds of the world corners, in screen pixels (origin bottom-left).
    Rect ScreenRect() const;
    // Whether a screen point lies inside the (possibly turned) rectangle.
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // Writes the Transform's local position from the anchored position, parents first. A local
    // position changed by hand since the last call is taken over as the new anchored position.
    void ApplyLayout();
    void SetSizeWithCurrentAnchors(int axis, float size);  // 0 horizontal, 1 vertical
    Vector2 AnchorReference() const;

    void Serialize(Archive& ar) override;

private:
    friend class Canvas;
    bool applied = false;
    Vector3 lastLocal;
};

// Conversions between screen points and rectangles (the camera is unused: canvases draw in screen space).
class RectTransformUtility {
public:
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Component* camera, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                             const Component* camera = nullptr);
};

}  // namespace Engine::UI
