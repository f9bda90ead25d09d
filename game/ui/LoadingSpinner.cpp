/*
 * Turns one stored angle into a ring and a moving arc. Update advances the angle, and OnDraw
 * builds all its geometry afresh from that angle, the rectangle and the colours, so a changed
 * field shows at the next draw. OnEnable puts the arc back to its starting place.
 */
#include "game/ui/LoadingSpinner.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/base/Time.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace Plume {

ENGINE_REGISTER_TYPE(LoadingSpinner)

void LoadingSpinner::OnEnable() {
    angle = 0;
}

void LoadingSpinner::Update() {
    // The wrap keeps the angle small however long the view is up: 350 plus a step of 30 gives 380,
    // stored as 20.
    angle = std::fmod(angle + degreesPerSecond * Engine::Time::unscaledDeltaTime(), 360.0f);
}

void LoadingSpinner::OnDraw(Engine::UI::UiDrawContext& ctx) {
    auto* rt = rectTransform();
    if (!rt) return;
    const Engine::Rect r = rt->ScreenRect();
    const float scale = std::fabs(transform()->lossyScale().y);
    const float width = thickness * scale;
    // Half the line width comes off so the stroke's outer edge meets the shorter side: a 100 by 80
    // rectangle with width 14 gives 40 - 7 = 33.
    const float radius = std::min(r.width, r.height) / 2 - width / 2;
    // Written as negated tests so that a NaN size is rejected too.
    if (!(radius > 0) || !(width > 0)) return;
    const Engine::Vector2 centre = ctx.ToPixels(r.center());
    if (trackColor.a > 0) ctx.gfx.OutlineCircle(centre, radius, trackColor, width);
    const Engine::Color arc = DrawColor();
    if (arc.a <= 0) return;
    // Points along the arc, clockwise on screen from the current angle (pixels run y-down).
    const int steps = std::max(8, static_cast<int>(std::ceil(arcDegrees / 6)));
    std::vector<Engine::Vector2> points;
    // Both ends are included, hence one point more than steps: 100 degrees gives 17 steps and 18
    // points.
    points.reserve(static_cast<size_t>(steps) + 1);
    // Taking off 90 degrees puts angle 0 at the top of the circle.
    const float start = (angle - 90) * std::numbers::pi_v<float> / 180;
    const float span = arcDegrees * std::numbers::pi_v<float> / 180;
    for (int i = 0; i <= steps; ++i) {
        const float a = start + span * static_cast<float>(i) / static_cast<float>(steps);
        points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    ctx.gfx.DrawPolyline(points, width, arc, false, Engine::Gfx::LineJoin::Round,
                         Engine::Gfx::LineCap::Round);
}

void LoadingSpinner::Serialize(Engine::Archive& ar) {
    Graphic::Serialize(ar);
    ar.Field("trackColor", trackColor);
    ar.Field("thickness", thickness);
    ar.Field("arcDegrees", arcDegrees);
    ar.Field("degreesPerSecond", degreesPerSecond);
}

}  // namespace Plume
