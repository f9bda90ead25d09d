#pragma once
#include <functional>
#include "engine/core/GameObject.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"
#include "engine/rx/Unit.h"

namespace Engine {
class Rigidbody;
class HingeJoint;
}  // namespace Engine

namespace Plume {

class StageData;

// The crane of the main game scene: its body and the two arm roots (each a rigid body with a hinge
// joint) that carry the drawn strokes. OnStart runs open, descend, close, rise, then reports the
// end of the movement once. Angles follow the physics sense (counter-clockwise positive): with
// positive OpenAngle and CloseAngle the left arm opens at -OpenAngle and closes at +CloseAngle,
// the right arm the mirror image, so both open outward and close inward.
class Crane : public Engine::Behaviour {
    ENGINE_TYPE(Crane, Engine::Behaviour, "Plume.Crane")

public:
    // Set in the template.
    Engine::Ref<Engine::Rigidbody> myRigidbody;
    Engine::Ref<Engine::Transform> armRootL;
    Engine::Ref<Engine::Transform> armRootR;
    Engine::Ref<Engine::GameObject> smokeEffect;
    Engine::Ref<Engine::GameObject> descentEffect;

    // Effects of the sequence (under Sound/SE/): the claw opening and closing, and the motor's loop
    // while the crane descends or rises.
    static constexpr const char* OpenSound = "ClawOpen";
    static constexpr const char* CloseSound = "ClawClose";
    static constexpr const char* MoveSound = "CraneMove";

    // Places the crane for the stage and switches it on.
    void Initialize(StageData* data);
    // Starts the sequence (once); it ends early, without the end event, if the crane is destroyed.
    void OnStart();
    // Fires once the sequence has ended (spelled so).
    Engine::Rx::Observable<Engine::Rx::Unit> OnEndMovedAsObservalbe() const {
        return endMoved.AsObservable();
    }
    // Struck by a barrier: the bodies freeze and the smoke shows.
    void Spark();

    // The four steps; each yields one value and completes when done.
    Engine::Rx::Observable<Engine::Rx::Unit> OpenArmAsObservable();
    Engine::Rx::Observable<Engine::Rx::Unit> DescentCraneAsObservable();
    Engine::Rx::Observable<Engine::Rx::Unit> CloseArmAsObservable();
    Engine::Rx::Observable<Engine::Rx::Unit> RiseCraneAsObservable();

    float DescentAmount() const { return descentAmount; }
    float StartPositionY() const { return startPositionY; }
    bool IsSparked() const { return sparked; }

    void Serialize(Engine::Archive& ar) override;

private:
    void TakeParts();
    // The crane body and both arms, kinematic or dynamic together.
    void SetBodiesKinematic(bool kinematic);
    // One step of the sequence: `body` runs at subscription with the live crane; a crane already
    // gone completes the step at once.
    using StepBody =
        std::function<Engine::Rx::DisposablePtr(Crane*, const Engine::Rx::ObserverPtr<Engine::Rx::Unit>&)>;
    Engine::Rx::Observable<Engine::Rx::Unit> Step(StepBody body);

    Engine::Rx::Subject<Engine::Rx::Unit> endMoved;
    Engine::Ref<Engine::Transform> myTransform;
    Engine::Ref<Engine::Transform> craneTransform;
    Engine::Ref<Engine::Rigidbody> armRigidbodyL;
    Engine::Ref<Engine::Rigidbody> armRigidbodyR;
    Engine::Ref<Engine::HingeJoint> armJointL;
    Engine::Ref<Engine::HingeJoint> armJointR;
    float descentAmount = 3.0f;
    float startPositionY = 5.0f;
    bool started = false;
    bool sparked = false;
};

}  // namespace Plume
