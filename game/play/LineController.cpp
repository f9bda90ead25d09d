/*
 * Turns one finger's touch into the two arm strokes through a small state machine. Touch events
 * start and end it, while Update polls the finger in between: a press on an undrawn hinge gives
 * Touch, enough movement gives Drawing, and a no-draw zone gives Interrupted until the finger
 * comes back. Initialize must run first, since it supplies the arm roots and the touch
 * subscriptions. Listeners hear of appended points and of finished strokes through two subjects,
 * and a finished stroke marks its arm as drawn, which bars a second stroke on that hinge.
 */
#include "game/play/LineController.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/EventSystem.h"
#include "game/core/GameConfig.h"
#include "game/play/ArmRoot.h"
#include "game/play/HingeMarker.h"
#include "game/play/input/InputManager.h"
#include "game/ui/sound/SoundManager.h"
#include "lib/diagnostics/ZelkDebug.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(LineController)

namespace {
// Any value but Right reads as "left", None included, so pass an arm that has really been chosen.
const char* ArmName(LineController::ArmType arm) {
    return arm == LineController::ArmType::Right ? "right" : "left";
}

// The object is activated before its particle systems are played, those of its children included.
// A missing effect is skipped.
void SetEffect(Engine::GameObject* effect, bool on) {
    if (!effect) return;
    effect->SetActive(on);
    if (!on) return;
    for (auto* ps : effect->GetComponentsInChildren<Engine::ParticleSystem>()) ps->Play();
}
}  // namespace

void LineController::Initialize(Engine::Transform* armL, Engine::Transform* armR) {
    armRootL = armL;
    armRootR = armR;
    // A repeated call may replace the arm roots, but must not subscribe again, or each touch would
    // be handled twice.
    if (initialized) return;
    initialized = true;
    // The hints stand on the hinges wherever the stage put the crane.
    if (effectL && armL) effectL->transform()->setPosition(armL->position());
    if (effectR && armR) effectR->transform()->setPosition(armR->position());
    SetEffect(effectL.get(), true);
    SetEffect(effectR.get(), true);
    auto* input = Input::InputManager::Instance();
    if (!input) {
        Engine::Log::Error("LineController: no game input manager; nothing can be drawn");
        return;
    }
    subscriptions->Add(
        input->OnTouchStartAsObservable().Subscribe([this](Engine::Rx::Unit) { OnTouchStart(); }));
    subscriptions->Add(input->OnTouchEndAsObservable().Subscribe([this](Engine::Rx::Unit) { OnTouchEnd(); }));
}

void LineController::OnDestroy() {
    // The touch callbacks capture this, so they are cut off before the subjects complete and the
    // object goes away.
    subscriptions->Dispose();
    onLineUpdatedSubject.OnCompleted();
    onEndDrawingSubject.OnCompleted();
}

// The assigned camera wins over the main one. The result can still be null, so callers check it.
Engine::Camera* LineController::Cam() const {
    if (Engine::Camera* c = mainCamera.get()) return c;
    return Engine::Camera::main();
}

Engine::Vector2 LineController::CurrentScreenTouch() const {
    auto* input = Input::InputManager::Instance();
    return input ? input->TouchPosition() : Engine::Vector2{};
}

Engine::Vector3 LineController::TouchWorldPosition(Engine::Vector2 screen) const {
    Engine::Camera* cam = Cam();
    if (!cam) return {};
    Engine::Vector3 world = cam->ScreenToWorldPoint({screen.x, screen.y, 10});
    return transform()->InverseTransformPoint(world);
}

LineController::ArmType LineController::TouchedArm(Engine::Vector2 screen) const {
    Engine::Camera* cam = Cam();
    if (!cam) return ArmType::None;
    Engine::Vector3 origin = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    // Only colliders that carry an ArmRoot count: a segment box on the same layer is no hinge.
    for (const Engine::RaycastHit& hit :
         Engine::Physics::RaycastAll(origin, {0, 0, 1}, rayCastDistance, armRootLayer)) {
        // The first hit with an ArmRoot decides. If that arm is already drawn the answer is None,
        // and hits behind it are not tried.
        ArmRoot* arm = hit.collider ? hit.collider->GetComponent<ArmRoot>() : nullptr;
        if (!arm) continue;
        if (arm->IsRight) return isRightArmCreated ? ArmType::None : ArmType::Right;
        return isLeftArmCreated ? ArmType::None : ArmType::Left;
    }
    return ArmType::None;
}

bool LineController::IsDrawablePosition(Engine::Vector2 screen) const {
    Engine::Camera* cam = Cam();
    // Without a camera nothing counts as blocked; TouchedArm then returns None, so no stroke can
    // start anyway.
    if (!cam) return true;
    Engine::Vector3 origin = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    Engine::RaycastHit hit;
    return !Engine::Physics::Raycast(origin, {0, 0, 1}, hit, rayCastDistance, cannotDrawLayer);
}

void LineController::OnTouchStart() {
    // A press that arrives during a stroke is ignored and leaves its arm and start point alone.
    if (state != State::None) return;
    ArmType arm = TouchedArm(CurrentScreenTouch());
    if (arm == ArmType::None) {
        NudgeHinge(CurrentScreenTouch());
        return;
    }
    state = State::Touch;
    // Update measures the finger's movement from this point to tell a stroke from a tap.
    touchPos = TouchWorldPosition(CurrentScreenTouch());
    currentDrawingArmType = arm;
}

void LineController::NudgeHinge(Engine::Vector2 screen) {
    // A press on the interface (the retry button) is not a stroke begun in the wrong place.
    if (Engine::UI::EventSystem::IsPointerOverUI(screen)) return;
    const Engine::Vector3 at = TouchWorldPosition(screen);
    Engine::Transform* nearest = nullptr;
    float best = 0;
    for (auto [root, drawn] :
         {std::pair{armRootL.get(), isLeftArmCreated}, std::pair{armRootR.get(), isRightArmCreated}}) {
        // Drawn arms are left out: a press right beside a drawn left hinge shakes the right one.
        // With both drawn, nothing shakes or sounds.
        if (!root || drawn) continue;
        const Engine::Vector3 p = root->position();
        // Squared distances are enough for finding the smaller one; on a tie the left hinge,
        // tested first, stays.
        const float d = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
        if (!nearest || d < best) nearest = root, best = d;
    }
    if (!nearest) return;
    if (auto* marker = nearest->gameObject()->GetComponent<HingeMarker>()) marker->Shake();
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE(NudgeSound);
}

// Meaningful only while an arm is chosen, as None also yields the left root.
Engine::Transform* LineController::CurrentArmRoot() const {
    return currentDrawingArmType == ArmType::Right ? armRootR.get() : armRootL.get();
}

void LineController::StartStroke() {
    Engine::Transform* root = CurrentArmRoot();
    LineDrawingObject* tmpl = lineTemplate.get();
    // Both are checked before anything is created, and the reset to None lets the player press
    // again.
    if (!root || !tmpl) {
        Engine::Log::Error("LineController: no arm root or line template; the stroke is dropped");
        state = State::None;
        currentDrawingArmType = ArmType::None;
        return;
    }
    state = State::Drawing;
    LineDrawingObject* line = Engine::Instantiate(tmpl);
    if (!line) {
        state = State::None;
        return;
    }
    lineObject = line;
    const bool right = currentDrawingArmType == ArmType::Right;
    line->Initialize(right ? armMaterialR : armMaterialL);
    Engine::Vector3 p = root->position();
    // The stroke starts at the hinge itself, not under the finger, so the arm is joined to its
    // root. This point is counted too: a lift before the next one reports a stroke of 1 point.
    if (Engine::LineRenderer* r = line->LineRenderer()) r->positions = {{p.x, p.y, 0}};
    line->transform()->SetParent(root, true);
    SetEffect(right ? effectR.get() : effectL.get(), false);
    ShowFinger(p);
    Engine::Trace::Emit("strokeStarted", {{"arm", ArmName(currentDrawingArmType)}});
}

void LineController::Update() {
    if (!initialized) return;
    switch (state) {
        case State::None:
            return;
        case State::Touch: {
            Engine::Vector3 p = TouchWorldPosition(CurrentScreenTouch());
            const float dx = p.x - touchPos.x, dy = p.y - touchPos.y, dz = p.z - touchPos.z;
            const float threshold = GameConfig::Instance()->Line.DrawStartThreshold;
            // Both sides are squared to avoid a root. With a threshold of 0.5, a move of (0.3,
            // 0.4) gives 0.25 >= 0.25 and starts the stroke. Points follow from the next Update
            // on.
            if (dx * dx + dy * dy + dz * dz >= threshold * threshold) StartStroke();
            return;
        }
        case State::Drawing: {
            LineDrawingObject* line = lineObject.get();
            Engine::LineRenderer* r = line ? line->LineRenderer() : nullptr;
            if (!r) return;
            const Engine::Vector2 screen = CurrentScreenTouch();
            Engine::Vector3 p = TouchWorldPosition(screen);
            Engine::Vector3 q = line->BeforeLinePosition();
            // 0.04 is 0.2 squared: a move of (0.15, 0.15) gives 0.045 and adds a point, (0.1, 0.1)
            // gives 0.02 and does not. At most one point is added per frame, so a fast finger
            // makes longer segments.
            if ((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + q.z * q.z > 0.04f) {
                framesSincePoint = 0;
                SetDrawSound(true);
                r->positions.push_back({p.x, p.y, 0});
                // Sent after the append, so listeners find the new segment at the end of the line.
                onLineUpdatedSubject.OnNext(line);
                if (GameConfig::Instance()->Ad.IsFingerShowed)
                    if (Engine::Transform* f = finger.get()) f->setPosition({p.x, p.y, f->position().z});
            }
            // A resting finger draws nothing and makes no sound.
            if (++framesSincePoint > 6) SetDrawSound(false);
            // Tested after the append, so the last point may lie just inside the zone. That point,
            // not the finger's place, is where drawing must resume.
            if (!IsDrawablePosition(screen)) {
                state = State::Interrupted;
                SetDrawSound(false);
                Engine::Vector3 last = line->BeforeLinePosition();
                interruptedPosition = {last.x, last.y};
                // The debug log, so it shows in the on-screen log viewer.
                Zelk::ZelkDebug::Log(fmt::format("stroke interrupted at ({:.2f}, {:.2f})", last.x, last.y));
            }
            return;
        }
        case State::Interrupted: {
            const Engine::Vector2 screen = CurrentScreenTouch();
            Engine::Vector3 p = TouchWorldPosition(screen);
            const float dx = p.x - interruptedPosition.x, dy = p.y - interruptedPosition.y;
            const float restart = GameConfig::Instance()->Line.DrawRestartDistance;
            // Both conditions must hold: outside the zone and near the last point. The next
            // segment then runs straight from that point to the finger.
            if (IsDrawablePosition(screen) && dx * dx + dy * dy <= restart * restart) state = State::Drawing;
            return;
        }
    }
}

void LineController::SetDrawSound(bool on) {
    // Update calls this every frame, so only a change may reach the sound manager; otherwise the
    // loop would be restarted again and again.
    if (on == drawSoundOn) return;
    drawSoundOn = on;
    SoundManager* sound = SoundManager::Instance();
    if (!sound) return;
    if (on)
        sound->PlaySE(DrawSound, true);
    else
        sound->StopSE(DrawSound);
}

void LineController::OnTouchEnd() {
    SetDrawSound(false);
    if (state == State::Drawing || state == State::Interrupted) {
        const ArmType arm = currentDrawingArmType;
        // State and flags are settled before onEndDrawingSubject fires, so its listeners already
        // see the arm as drawn. The arm is copied first because the trace needs it after the
        // reset.
        state = State::None;
        if (arm == ArmType::Right)
            isRightArmCreated = true;
        else
            isLeftArmCreated = true;
        currentDrawingArmType = ArmType::None;
        LineDrawingObject* line = lineObject.get();
        const int points = line && line->LineRenderer() ? line->LineRenderer()->positionCount() : 0;
        Engine::Trace::Emit("strokeEnded", {{"arm", ArmName(arm)}, {"points", points}});
        onEndDrawingSubject.OnNext({});
    } else if (state == State::Touch) {
        // The finger never moved far enough, so the arm stays undrawn and its hinge can be pressed
        // again.
        state = State::None;
        currentDrawingArmType = ArmType::None;
    }
    HideFinger();
}

void LineController::ShowFinger(Engine::Vector3 at) {
    if (!GameConfig::Instance()->Ad.IsFingerShowed) return;
    Engine::Transform* f = finger.get();
    if (!f) return;
    // Only x and y follow the stroke; the finger keeps its own depth.
    f->setPosition({at.x, at.y, f->position().z});
    f->gameObject()->SetActive(true);
}

void LineController::HideFinger() {
    if (!GameConfig::Instance()->Ad.IsFingerShowed) return;
    if (Engine::Transform* f = finger.get()) f->gameObject()->SetActive(false);
}

// Covers the set-up only. Arm roots come from Initialize, and stroke progress is not archived.
void LineController::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("lineTemplate", lineTemplate);
    ar.Field("armRootLayer", armRootLayer);
    ar.Field("cannotDrawLayer", cannotDrawLayer);
    ar.Field("mainCamera", mainCamera);
    ar.Field("armMaterialL", armMaterialL);
    ar.Field("armMaterialR", armMaterialR);
    ar.Field("finger", finger);
    ar.Field("effectL", effectL);
    ar.Field("effectR", effectR);
}

}  // namespace Plume::Game
