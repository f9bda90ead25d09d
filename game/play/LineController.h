#pragma once
#include "engine/base/Math.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/rx/CompositeDisposable.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"
#include "engine/rx/Unit.h"
#include "game/play/LineDrawingObject.h"

namespace Plume::Game {

// Records the two arm strokes from the game's single-finger touch: a stroke begins on an arm root,
// grows a point every 0.2 units, stops over no-draw zones until the finger returns, ends on lift.
class LineController : public Engine::Behaviour {
    ENGINE_TYPE(LineController, Engine::Behaviour, "Plume.Game.LineController")

public:
    enum class State : int32_t { None = 0, Touch = 1, Drawing = 2, Interrupted = 3 };
    enum class ArmType : int32_t { None = 0, Left = 1, Right = 2 };

    static constexpr float rayCastDistance = 100;
    // Played, with a shake of the nearest undrawn hinge's mark, when a stroke begins off the hinges.
    static constexpr const char* NudgeSound = "Nudge";
    // The pen's scratch, looping while the finger draws new points.
    static constexpr const char* DrawSound = "Draw";

    // Stores the arm roots, shows the hint effects and starts listening to the touch.
    void Initialize(Engine::Transform* armL, Engine::Transform* armR);

    ArmType CurrentDrawingArmType() const { return currentDrawingArmType; }
    State GetState() const { return state; }
    bool IsDoubleArmCreated() const { return isLeftArmCreated && isRightArmCreated; }
    bool IsLeftArmCreated() const { return isLeftArmCreated; }
    bool IsRightArmCreated() const { return isRightArmCreated; }
    LineDrawingObject* LineObject() const { return lineObject.get(); }
    void ClearLineObject() { lineObject.reset(); }
    Engine::Vector2 InterruptedPosition() const { return interruptedPosition; }

    // After each appended point, with the stroke in progress.
    Engine::Rx::Observable<LineDrawingObject*> OnLineUpdatedAsObservable() const {
        return onLineUpdatedSubject.AsObservable();
    }
    Engine::Rx::Observable<Engine::Rx::Unit> OnEndDrawingAsObservable() const {
        return onEndDrawingSubject.AsObservable();
    }

    // The touch geometry, public for the bot and tests. Screen pixels in, controller-local out.
    Engine::Vector3 TouchWorldPosition(Engine::Vector2 screen) const;
    ArmType TouchedArm(Engine::Vector2 screen) const;
    bool IsDrawablePosition(Engine::Vector2 screen) const;

    void Update() override;
    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<LineDrawingObject> lineTemplate;
    int armRootLayer = 0;     // layer mask of the arm-root colliders
    int cannotDrawLayer = 0;  // layer mask of the no-draw zones
    Engine::Ref<Engine::Camera> mainCamera;
    ArmMaterial armMaterialL;
    ArmMaterial armMaterialR;
    Engine::Ref<Engine::Transform> finger;
    Engine::Ref<Engine::GameObject> effectL;
    Engine::Ref<Engine::GameObject> effectR;

private:
    void OnTouchStart();
    void NudgeHinge(Engine::Vector2 screen);
    void OnTouchEnd();
    void StartStroke();
    Engine::Transform* CurrentArmRoot() const;
    Engine::Vector2 CurrentScreenTouch() const;
    Engine::Camera* Cam() const;
    void ShowFinger(Engine::Vector3 at);
    void HideFinger();

    State state = State::None;
    ArmType currentDrawingArmType = ArmType::None;
    Engine::Vector3 touchPos;
    Engine::Ref<LineDrawingObject> lineObject;
    bool isLeftArmCreated = false;
    bool isRightArmCreated = false;
    Engine::Ref<Engine::Transform> armRootL;
    Engine::Ref<Engine::Transform> armRootR;
    Engine::Vector2 interruptedPosition;
    // The draw sound: on while points arrive, off a few frames after the finger rests.
    void SetDrawSound(bool on);
    bool drawSoundOn = false;
    int framesSincePoint = 0;
    bool initialized = false;
    Engine::Rx::Subject<LineDrawingObject*> onLineUpdatedSubject;
    Engine::Rx::Subject<Engine::Rx::Unit> onEndDrawingSubject;
    std::shared_ptr<Engine::Rx::CompositeDisposable> subscriptions =
        std::make_shared<Engine::Rx::CompositeDisposable>();
};

}  // namespace Plume::Game
