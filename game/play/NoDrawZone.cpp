/*
 * Turns plain no-draw boxes into hatched ones marked with a crossed-out pen. Decorate walks an
 * object tree once, copies each matching shape's look into a new component on the same object,
 * then blanks the shape. Draw works from those copied values and paints back to front: fill,
 * stripes, outline, pen, sign. The box and stripes go through the transform, while the pen and
 * sign are laid out directly in pixels and so stay upright when the zone is rotated.
 */
#include "game/play/NoDrawZone.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/gfx/Renderer.h"
#include "game/play/PlayLayers.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(NoDrawZone)

void NoDrawZone::Decorate(Engine::GameObject* root) {
    if (!root) return;
    for (auto* shape : root->GetComponentsInChildren<Engine::ShapeRenderer>(true)) {
        Engine::GameObject* go = shape->gameObject();
        if (go->layer() != PlayLayers::CannotDraw || shape->shape != Engine::ShapeRenderer::Shape::Box)
            continue;
        // An object that already has the component is skipped, so a second call neither stacks
        // another one nor copies the blanked shape.
        if (go->GetComponent<NoDrawZone>()) continue;
        auto* look = go->AddComponent<NoDrawZone>();
        look->size = shape->size;
        look->color = shape->color;
        look->sortingOrder = shape->sortingOrder;
        // Without a visible outline the component keeps its own defaults, which also colour the
        // stripes. This must read the shape before its outline width is zeroed below.
        if (shape->outlineWidth > 0 && shape->outlineColor.a > 0) {
            look->outlineColor = shape->outlineColor;
            look->outlineWidth = shape->outlineWidth;
        }
        // The plain shape stays (it marks the zone's extent for the layout checks) but draws nothing.
        shape->fill = false;
        shape->outlineWidth = 0;
    }
}

void NoDrawZone::Draw(Engine::DrawContext& ctx) {
    Engine::Transform* t = transform();
    const Engine::Vector3 scale = t->lossyScale();
    // A negative size gives the same box as a positive one; a zero side draws nothing at all.
    const float hx = std::fabs(size.x) / 2, hy = std::fabs(size.y) / 2;
    if (hx <= 0 || hy <= 0) return;
    auto px = [&](float x, float y) { return ctx.ToPixels(t->TransformPoint({x, y, 0})); };
    const Engine::Vector2 box[4] = {px(-hx, -hy), px(hx, -hy), px(hx, hy), px(-hx, hy)};
    const float ppu = ctx.pixelsPerUnit;
    if (color.a > 0) ctx.gfx.FillPolygon(box, color);

    // Stripes x - y = c in the box's local space, clipped to it; spaced in world units.
    const float unit = std::max(1e-4f, std::fabs(scale.x));
    // Dividing by the x scale turns world spacing into local: 0.22 at scale 2 gives 0.11. The 0.05
    // floor keeps the step positive, so the loop ends even for zero spacing.
    const float step = std::max(0.05f, hatchSpacing) / unit;
    Engine::Color stripe = outlineColor;
    stripe.a *= 0.45f;
    const float width = std::max(1.0f, 0.035f * ppu);
    for (float c = -(hx + hy) + step / 2; c < hx + hy; c += step) {
        // With hx = 1, hy = 0.5 and c = 1, x runs from 0.5 to 1 and y = x - c from -0.5 to 0,
        // cutting the lower right corner.
        const float x0 = std::max(-hx, -hy + c), x1 = std::min(hx, hy + c);
        if (x1 - x0 <= 1e-4f) continue;
        ctx.gfx.DrawLine(px(x0, x0 - c), px(x1, x1 - c), width, stripe);
    }
    if (outlineWidth > 0 && outlineColor.a > 0)
        ctx.gfx.DrawPolyline(box, outlineWidth * ppu, outlineColor, true);

    // The crossed-out pen, as large as the box allows (at most 0.7 units).
    const float side =
        std::min({2 * hx * std::fabs(scale.x), 2 * hy * std::fabs(scale.y), 0.7f}) * 0.8f * ppu;
    // Below 10 pixels the mark is left out and only the box shows.
    if (side < 10) return;
    const Engine::Vector2 c = px(0, 0);
    const float r = side / 2;
    const Engine::Color ink{0.3f, 0.3f, 0.35f, 0.9f};
    // A pen lying from top right to bottom left: its body, then its tip.
    const Engine::Vector2 d{-0.7071f, 0.7071f};  // towards the tip, y down
    const Engine::Vector2 n{0.7071f, 0.7071f};
    const float len = r * 1.1f, half = r * 0.16f;
    const Engine::Vector2 back{c.x - d.x * len * 0.55f, c.y - d.y * len * 0.55f};
    const Engine::Vector2 shoulder{c.x + d.x * len * 0.25f, c.y + d.y * len * 0.25f};
    const Engine::Vector2 tip{c.x + d.x * len * 0.55f, c.y + d.y * len * 0.55f};
    const Engine::Vector2 body[4] = {{back.x + n.x * half, back.y + n.y * half},
                                     {shoulder.x + n.x * half, shoulder.y + n.y * half},
                                     {shoulder.x - n.x * half, shoulder.y - n.y * half},
                                     {back.x - n.x * half, back.y - n.y * half}};
    ctx.gfx.FillPolygon(body, ink);
    const Engine::Vector2 point[3] = {{shoulder.x + n.x * half, shoulder.y + n.y * half},
                                      tip,
                                      {shoulder.x - n.x * half, shoulder.y - n.y * half}};
    ctx.gfx.FillPolygon(point, ink);
    // The "no" sign over it: a ring and its slash.
    const float ring = std::max(1.5f, r * 0.16f);
    ctx.gfx.OutlineCircle(c, r - ring / 2, markColor, ring);
    // The slash runs from top left to bottom right, across the pen, and stops at the ring's inner
    // edge.
    ctx.gfx.DrawLine({c.x - (r - ring) * 0.7071f, c.y - (r - ring) * 0.7071f},
                     {c.x + (r - ring) * 0.7071f, c.y + (r - ring) * 0.7071f}, ring, markColor);
}

void NoDrawZone::Serialize(Engine::Archive& ar) {
    RendererBase::Serialize(ar);
    ar.Field("size", size);
    ar.Field("outlineColor", outlineColor);
    ar.Field("outlineWidth", outlineWidth);
    ar.Field("hatchSpacing", hatchSpacing);
    ar.Field("markColor", markColor);
}

}  // namespace Plume::Game
