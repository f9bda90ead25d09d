/*
 * Turns anchors, pivot, sizeDelta and anchoredPosition into rectangles and Transform positions.
 * Sizes are worked out on demand by walking up the parents to a root canvas or the screen, with
 * nothing cached. Positions are written by ApplyLayout, which the corner and hit-test queries call
 * first, so their answers match the current fields. World coordinates are used directly as screen
 * pixels.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"

namespace Engine::UI {

ENGINE_REGISTER_TYPE(RectTransform)

namespace {
float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}

Canvas* RootCanvasOn(const Component* c) {
    auto* canvas = c->GetComponent<Canvas>();
    return canvas && canvas->isRootCanvas() ? canvas : nullptr;
}
}  // namespace

// Looks at the direct parent only, so a plain Transform in between ends the chain of elements.
RectTransform* RectTransform::parentRectTransform() const {
    Transform* p = transform() ? transform()->parent() : nullptr;
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRect() const {
    if (RectTransform* p = parentRectTransform()) return p->rect();
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// The rectangle is in local space with the pivot at the origin. For a parent 400 wide, anchors 0
// to 1 and sizeDelta.x -40, the width is 360, and pivot 0.5 puts x at -180. A root canvas ignores
// these fields and is centred.
Rect RectTransform::rect() const {
    Vector2 size;
    if (Canvas* c = RootCanvasOn(this)) {
        size = c->CanvasSize();
        return {-0.5f * size.x, -0.5f * size.y, size.x, size.y};
    }
    Rect pr = ParentRect();
    size = {(anchorMax.x - anchorMin.x) * pr.width + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * pr.height + sizeDelta.y};
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// The point in the parent's space that anchoredPosition is measured from. Anchors 0.2 and 0.6 with
// pivot 0.5 give 0.4 of the parent's width.
Vector2 RectTransform::AnchorReference() const {
    Rect pr = ParentRect();
    return {pr.x + Mix(anchorMin.x, anchorMax.x, pivot.x) * pr.width,
            pr.y + Mix(anchorMin.y, anchorMax.y, pivot.y) * pr.height};
}

void RectTransform::ApplyLayout() {
    if (Canvas* c = RootCanvasOn(this)) {
        c->ApplyRootLayout();
        return;
    }
    RectTransform* parent = parentRectTransform();
    // Outside any interface element the Transform's own position is the truth.
    if (!parent) return;
    // Ancestors go first, so that world positions computed from this Transform rest on an
    // up-to-date chain.
    parent->ApplyLayout();
    Transform* t = transform();
    Vector3 lp = t->localPosition();
    Vector2 ref = AnchorReference();
    // A local position that differs from the last one written was set from elsewhere, and is taken
    // over as the new anchoredPosition. With ref.x = 5, a move to 25 gives 20. On the first pass
    // there is nothing to compare with, so anchoredPosition wins.
    if (applied && (lp.x != lastLocal.x || lp.y != lastLocal.y)) anchoredPosition = Vector2{lp.x, lp.y} - ref;
    Vector3 next{ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, lp.z};
    t->setLocalPosition(next);
    lastLocal = next;
    applied = true;
}

// Solves the size formula in rect() for sizeDelta: 300 wide in a parent of 400 with anchors 0 to 1
// needs -100.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Rect pr = ParentRect();
    if (axis == 0)
        sizeDelta.x = size - (anchorMax.x - anchorMin.x) * pr.width;
    else
        sizeDelta.y = size - (anchorMax.y - anchorMin.y) * pr.height;
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const_cast<RectTransform*>(this)->ApplyLayout();
    Rect r = rect();
    Transform* t = transform();
    // Bottom left, top left, top right, bottom right, before any turn.
    return {t->TransformPoint({r.x, r.y, 0}), t->TransformPoint({r.x, r.yMax(), 0}),
            t->TransformPoint({r.xMax(), r.yMax(), 0}), t->TransformPoint({r.xMax(), r.y, 0})};
}

// The upright box around the corners, so a turned element gets a box larger than itself.
Rect RectTransform::ScreenRect() const {
    auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vector3& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    const_cast<RectTransform*>(this)->ApplyLayout();
    // Testing in local space takes the element's turn and scale into account. Points on an edge
    // count as inside.
    Vector3 local = transform()->InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
    Rect r = rect();
    return local.x >= r.x && local.x <= r.xMax() && local.y >= r.y && local.y <= r.yMax();
}

void RectTransform::Serialize(Archive& ar) {
    Component::Serialize(ar);
    ar.Field("anchorMin", anchorMin);
    ar.Field("anchorMax", anchorMax);
    ar.Field("pivot", pivot);
    ar.Field("sizeDelta", sizeDelta);
    ar.Field("anchoredPosition", anchoredPosition);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Component*, Vector2& localPoint) {
    if (!rect) return false;
    const_cast<RectTransform*>(rect)->ApplyLayout();
    Vector3 local = rect->transform()->InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
    // On failure localPoint is left untouched. A point outside the rectangle still succeeds, as
    // only the conversion matters here.
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    localPoint = {local.x, local.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Component*) {
    return rect && rect->ContainsScreenPoint(screenPoint);
}

}  // namespace Engine::UI
