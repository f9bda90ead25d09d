/*
 * Draws the preview from copies of its own: stroke points stored relative to their hinge, and a
 * marker rectangle measured once from the waiting crane. LineController's streams refill the
 * points through TakeLine, and the game state switches ghosts and marker on and off. Update
 * advances each finished stroke's clock, Angle turns that clock into a pose, and Draw paints the
 * result. The marker must be measured before the crane moves, and if the crane is not active yet,
 * Update keeps trying.
 */
#include "game/play/CraneGuide.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/gfx/Renderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameConfig.h"
#include "game/core/MainGameModel.h"
#include "game/play/Crane.h"
#include "game/play/LineController.h"
#include "game/play/LineDrawingObject.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(CraneGuide)

namespace {
// Positive degrees turn counter-clockwise: (1, 0) by 90 becomes (0, 1).
Engine::Vector2 Rotate(Engine::Vector2 v, float degrees) {
    const float r = degrees * Engine::Mathf::Deg2Rad, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// Eases in and out between 0 and 1; 0.25 gives about 0.16 and 0.5 gives 0.5. The clamp matters to
// Angle, which passes negative values during the rest.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
Engine::Color WithAlpha(Engine::Color c, float a) {
    c.a = a;
    return c;
}
}  // namespace

void CraneGuide::Start() {
    if (LineController* c = controller.get()) {
        arms[0].color = c->armMaterialL.color;
        arms[1].color = c->armMaterialR.color;
        Engine::Rx::AddTo(c->OnLineUpdatedAsObservable().Subscribe(
                              [this](LineDrawingObject* line) { TakeLine(line, false); }),
                          this);
        // The end event carries no line, so the finished one is fetched from the controller. This
        // second TakeLine is what starts the arm's clock.
        Engine::Rx::AddTo(c->OnEndDrawingAsObservable().Subscribe([this](Engine::Rx::Unit) {
            if (LineController* lc = controller.get()) TakeLine(lc->LineObject(), true);
        }),
                          this);
    }
    // Without a model no state arrives, the flags stay false and nothing is drawn.
    if (MainGameModel* model = MainGameModel::Instance())
        Engine::Rx::AddTo(model->GameStateAsObservable(this).Subscribe([this](GameState s) { OnState(s); }),
                          this);
}

// Leaving Draw only hides things: the strokes and the placed marker are kept, and coming back
// shows them again without measuring.
void CraneGuide::OnState(GameState state) {
    ghostsShown = state == GameState::Draw;
    markerWanted = state == GameState::Draw;
    if (markerWanted && !markerPlaced) PlaceMarker();
    markerShown = markerWanted && markerPlaced;
}

// Measures the crane where it hangs and projects it down by the descent. It succeeds once; until
// then it returns without changing anything, and Update calls it again.
void CraneGuide::PlaceMarker() {
    Crane* c = crane.get();
    Engine::Rigidbody* body = c ? c->myRigidbody.get() : nullptr;
    // The scene starts in Draw before the stage has placed the crane: wait for it.
    if (!body || !c->gameObject()->activeInHierarchy()) return;
    markerPlaced = true;
    Engine::Transform* bt = body->transform();
    Engine::Vector2 size{1.6f, 0.7f};
    if (auto* box = bt->gameObject()->GetComponent<Engine::BoxCollider>()) size = {box->size.x, box->size.y};
    const Engine::Vector3 at = bt->position();
    const float drop = c->DescentAmount();
    // A body at (0, 5) of 1.6 by 0.7 with a descent of 3 gives a rectangle with its lower left
    // corner at (-0.8, 1.65).
    markerBody = {at.x - size.x / 2, at.y - drop - size.y / 2, size.x, size.y};
    restBottom = {at.x, at.y - size.y / 2};
    const Engine::Transform* roots[2] = {c->armRootL.get(), c->armRootR.get()};
    for (int i = 0; i < 2; ++i) {
        // A missing arm root puts its hinge at the body's centre.
        const Engine::Vector3 h = roots[i] ? roots[i]->position() : at;
        markerHinges[i] = {h.x, h.y - drop};
        // Gives an undrawn arm a hinge, which GhostTip and OpenTip return while there is no
        // stroke. An arm already drawn keeps the hinge its offsets were measured from.
        if (arms[i].offsets.empty()) arms[i].hinge = {h.x, h.y};
    }
}

// Called for every change of a stroke and once at its end. Each call copies the whole stroke anew,
// so points that were moved or removed leave no trace.
void CraneGuide::TakeLine(LineDrawingObject* line, bool ended) {
    Engine::LineRenderer* r = line ? line->LineRenderer() : nullptr;
    Crane* c = crane.get();
    Engine::Transform* parent = line ? line->transform()->parent() : nullptr;
    if (!r || !c || !parent) return;
    // The parent tells which arm the stroke belongs to; a line under neither arm root is ignored.
    const bool right = parent == c->armRootR.get();
    if (!right && parent != c->armRootL.get()) return;
    Arm& arm = arms[right ? 1 : 0];
    const Engine::Vector3 h = parent->position();
    arm.hinge = {h.x, h.y};
    arm.offsets.clear();
    for (const Engine::Vector3& p : r->positions) {
        // Points may be in world or local space, so they are brought to world space before the
        // hinge is subtracted. With the hinge at (1, 5), a world point (2, 4) is stored as (1,
        // -1).
        const Engine::Vector3 w = r->useWorldSpace ? p : line->transform()->TransformPoint(p);
        arm.offsets.push_back({w.x - h.x, w.y - h.y});
    }
    // A growing stroke is shown open, and a clock at 0 also means open, so the ghost does not jump
    // when the stroke ends.
    arm.drawing = !ended;
    arm.time = 0;
}

// Uses the same setting and signs as the spring targets in Crane::OpenArmAsObservable; the two
// must change together or the ghost shows a wrong pose.
float CraneGuide::OpenDegrees(bool right) const {
    const float open = static_cast<float>(GameConfig::Instance()->Crane.OpenAngle);
    return right ? open : -open;
}

float CraneGuide::Angle(const Arm& arm, bool right) const {
    if (arm.drawing) return OpenDegrees(right);
    // Open as it was drawn (held), then back at the drawn pose for a moment, then the turn again.
    const float period = holdSeconds + restSeconds + swingSeconds;
    // The cycle repeats: with 1.6 held, 0.4 at rest and 0.7 of swing it lasts 2.7 seconds, so a
    // time of 3.0 falls at 0.3, in the hold. If all three are 0, the ghost stays open.
    const float t = period > 0 ? std::fmod(arm.time, period) : 0;
    if (t < holdSeconds) return OpenDegrees(right);
    // Negative during the rest, which Smooth clamps to 0, the drawn pose. At 2.35 seconds it is
    // 0.35 / 0.7, half way to open.
    const float swing = swingSeconds > 0 ? (t - holdSeconds - restSeconds) / swingSeconds : 1.0f;
    return OpenDegrees(right) * Smooth(swing);
}

// Two points are the least that make a line; Draw applies the same limit.
bool CraneGuide::IsGhostShown(bool right) const {
    return ghostsShown && arms[right ? 1 : 0].offsets.size() >= 2;
}

float CraneGuide::GhostAngle(bool right) const {
    return Angle(arms[right ? 1 : 0], right);
}

Engine::Vector2 CraneGuide::GhostTip(bool right) const {
    const Arm& arm = arms[right ? 1 : 0];
    if (arm.offsets.empty()) return arm.hinge;
    const Engine::Vector2 v = Rotate(arm.offsets.back(), Angle(arm, right));
    return {arm.hinge.x + v.x, arm.hinge.y + v.y};
}

// Does not depend on the clock, so it stays put while GhostTip swings.
Engine::Vector2 CraneGuide::OpenTip(bool right) const {
    const Arm& arm = arms[right ? 1 : 0];
    if (arm.offsets.empty()) return arm.hinge;
    const Engine::Vector2 v = Rotate(arm.offsets.back(), OpenDegrees(right));
    return {arm.hinge.x + v.x, arm.hinge.y + v.y};
}

void CraneGuide::Update() {
    if (markerWanted && !markerPlaced) {
        PlaceMarker();
        markerShown = markerPlaced;
    }
    // The clocks stand still while the ghosts are hidden, so each swing goes on from where it
    // stopped.
    if (!ghostsShown) return;
    for (Arm& arm : arms)
        if (!arm.drawing) arm.time += Engine::Time::deltaTime();
}

// Needs at least one offset, since it reads the last one; Draw calls it only with two or more.
void CraneGuide::DrawArm(Engine::DrawContext& ctx, const Arm& arm, bool right) {
    const float angle = Angle(arm, right);
    const float ppu = ctx.pixelsPerUnit;
    auto px = [&](Engine::Vector2 offset, float degrees) {
        const Engine::Vector2 v = Rotate(offset, degrees);
        return ctx.ToPixels({arm.hinge.x + v.x, arm.hinge.y + v.y, 0});
    };
    // The tip's way round the hinge, dashed, with its head at the open end.
    const Engine::Vector2 tip = arm.offsets.back();
    const float open = OpenDegrees(right);
    const float reach = std::hypot(tip.x, tip.y);
    // The left side is the arc's length, reach times angle in radians. A reach of 1 opening by 30
    // degrees gives 0.52 and is drawn; a reach of 0.5 gives 0.26, too short for dashes and a head.
    if (reach * std::fabs(open) * Engine::Mathf::Deg2Rad > 0.3f) {
        const int dashes = 7;
        const Engine::Color dash = WithAlpha(arm.color, ghostAlpha * 1.4f);
        for (int i = 0; i < dashes; ++i) {
            // Each dash fills 15 to 70 percent of its seventh of the arc: for 35 degrees the first
            // runs from 0.75 to 3.5. A negative angle sweeps the other way with the same sums.
            const float a0 = open * (i + 0.15f) / dashes, a1 = open * (i + 0.7f) / dashes;
            ctx.gfx.DrawLine(px(tip, a0), px(tip, a1), 0.06f * ppu, dash, Engine::Gfx::LineCap::Round);
        }
        // An arrow head across the arc's end, pointing the way the arm turns.
        const Engine::Vector2 end = px(tip, open), before = px(tip, open * 0.9f);
        // The heading is taken in pixels from the last tenth of the arc, so it follows the turn on
        // either arm. The length check below avoids dividing by almost nothing.
        float dx = end.x - before.x, dy = end.y - before.y;
        const float len = std::hypot(dx, dy);
        if (len > 1e-3f) {
            dx /= len, dy /= len;
            const float s = 0.22f * ppu;
            const Engine::Vector2 head[3] = {
                {end.x + dx * s * 0.6f, end.y + dy * s * 0.6f},
                {end.x - dx * s * 0.5f - dy * s * 0.55f, end.y - dy * s * 0.5f + dx * s * 0.55f},
                {end.x - dx * s * 0.5f + dy * s * 0.55f, end.y - dy * s * 0.5f - dx * s * 0.55f}};
            ctx.gfx.FillPolygon(head, dash);
        }
    }
    scratch.clear();
    for (const Engine::Vector2& o : arm.offsets) scratch.push_back(px(o, angle));
    // As wide as a drawn stroke, so the ghost shows the arm's real thickness.
    const float width = GameConfig::Instance()->Line.DrawingWidth * ppu;
    ctx.gfx.DrawPolyline(scratch, width, WithAlpha(arm.color, ghostAlpha), false,
                         Engine::Gfx::LineJoin::Round, Engine::Gfx::LineCap::Round);
}

void CraneGuide::Draw(Engine::DrawContext& ctx) {
    const float ppu = ctx.pixelsPerUnit;
    if (markerShown && markerPlaced) {
        // Where the crane's body comes to rest at the bottom of its way: a dotted drop line from
        // the body, the housing's outline in dashes and its two hinges.
        const Engine::Rect& b = markerBody;
        const float top = b.yMax();
        const Engine::Color ink = markerColor;
        // Dots every 0.35 units, stopping 0.15 above the outline. From a bottom edge at 4.65 down
        // to a top at 2.35 that makes six, from 4.40 to 2.65; a short descent may have none.
        for (float y = restBottom.y - 0.25f; y > top + 0.15f; y -= 0.35f)
            ctx.gfx.FillCircle(ctx.ToPixels({restBottom.x, y, 0}), 0.045f * ppu,
                               WithAlpha(ink, ink.a * 0.8f));
        // Starts from the top left corner, because pixels count downward while the world rectangle
        // is measured from its lower edge.
        ctx.gfx.FillRect(
            {ctx.ToPixels({b.x, top, 0}).x, ctx.ToPixels({b.x, top, 0}).y, b.width * ppu, b.height * ppu},
            WithAlpha(ink, ink.a * 0.18f));
        const Engine::Vector2 corners[4] = {{b.x, b.y}, {b.xMax(), b.y}, {b.xMax(), top}, {b.x, top}};
        for (int side = 0; side < 4; ++side) {
            const Engine::Vector2 p = corners[side], q = corners[(side + 1) % 4];
            const float len = std::hypot(q.x - p.x, q.y - p.y);
            // Dashes of about 0.22 units: a side of 1.6 gets 7, one of 0.7 gets 3. At least one,
            // as the count is divided by below.
            const int n = std::max(1, static_cast<int>(len / 0.22f));
            for (int i = 0; i < n; ++i) {
                // Each dash covers the middle 60 percent of its share, which leaves the corners
                // open.
                const float t0 = (i + 0.2f) / n, t1 = (i + 0.8f) / n;
                ctx.gfx.DrawLine(ctx.ToPixels({p.x + (q.x - p.x) * t0, p.y + (q.y - p.y) * t0, 0}),
                                 ctx.ToPixels({p.x + (q.x - p.x) * t1, p.y + (q.y - p.y) * t1, 0}),
                                 0.045f * ppu, ink);
            }
        }
        for (const Engine::Vector2& h : markerHinges)
            ctx.gfx.OutlineCircle(ctx.ToPixels({h.x, h.y, 0}), 0.19f * ppu, ink, 0.04f * ppu);
        // A chevron on the drop line just above the outline: "down to here".
        const Engine::Vector2 c = ctx.ToPixels({restBottom.x, top + 0.12f, 0});
        const float s = 0.2f * ppu;
        // Subtracting in pixels moves up, so the middle point is the lowest and the chevron points
        // down.
        const Engine::Vector2 chevron[3] = {{c.x - s, c.y - s * 0.9f}, {c.x, c.y}, {c.x + s, c.y - s * 0.9f}};
        ctx.gfx.DrawPolyline(chevron, 0.06f * ppu, ink, false, Engine::Gfx::LineJoin::Round,
                             Engine::Gfx::LineCap::Round);
    }
    if (!ghostsShown) return;
    for (int i = 0; i < 2; ++i)
        if (arms[i].offsets.size() >= 2) DrawArm(ctx, arms[i], i == 1);
}

// Strokes, clocks and the marker are not stored; they come again from the streams and the crane.
void CraneGuide::Serialize(Engine::Archive& ar) {
    RendererBase::Serialize(ar);
    ar.Field("crane", crane);
    ar.Field("controller", controller);
    ar.Field("ghostAlpha", ghostAlpha);
    ar.Field("markerColor", markerColor);
    ar.Field("swingSeconds", swingSeconds);
    ar.Field("holdSeconds", holdSeconds);
    ar.Field("restSeconds", restSeconds);
}

}  // namespace Plume::Game
