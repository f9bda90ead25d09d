/*
 * Moves the crane through four steps, each an observable that does its work only when subscribed
 * to. OnStart subscribes to them in turn: one step's completion starts the next, and after the
 * fourth the end event fires. The steps share the bodies and joints found by TakeParts and the
 * depth and start height set by Initialize, so Initialize belongs before OnStart. Motion comes
 * from velocities and joint springs handed to the physics, while per-frame callbacks check how far
 * the body got. Spark cuts in from outside and freezes the bodies without cancelling the sequence.
 */
#include "game/play/Crane.h"

#include <cmath>
#include <memory>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/rx/CompositeDisposable.h"
#include "engine/rx/FrameStreams.h"
#include "engine/rx/SerialDisposable.h"
#include "game/core/GameConfig.h"
#include "game/core/StageData.h"
#include "game/ui/sound/SoundManager.h"
#include "lib/diagnostics/ZelkDebug.h"

namespace Plume {

ENGINE_REGISTER_TYPE(Crane)

using Engine::Vector3;
using Engine::Rx::Observable;
using Engine::Rx::ObserverPtr;
using Engine::Rx::Unit;

namespace {
constexpr float RadiansPerSecond = 57.29578f;  // the rise's nudge of 1 rad/s, in degrees per second

const GameConfig::CraneSettings& Settings() {
    return GameConfig::Instance()->Crane;
}

// Without a SoundManager instance this does nothing, so the sequence also runs silent.
void Sound(const char* name, bool loop = false) {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE(name, loop);
}
void StopSound(const char* name) {
    if (SoundManager* sound = SoundManager::Instance()) sound->StopSE(name);
}

void SetKinematic(Engine::Rigidbody* rb, bool kinematic) {
    if (rb) rb->isKinematic = kinematic;
}
void SetVelocity(Engine::Rigidbody* rb, Vector3 v) {
    if (rb) rb->SetVelocity(v);
}
// A missing transform reads as height 0. To the descent that looks like a body that does not move,
// so the step ends as blocked.
float Height(const Engine::Ref<Engine::Transform>& t) {
    return t ? t->position().y : 0.0f;
}
// Switches the spring on toward `target` with the normal axis; limits stay as they are.
void DriveSpring(Engine::HingeJoint* joint, float target) {
    if (!joint) return;
    joint->useSpring = true;
    // The end of the opening step zeroes the axis to hold the arms; the spring needs it back
    // before the arms can turn again.
    joint->axis = {0, 0, 1};
    joint->spring.targetPosition = target;
}
}  // namespace

void Crane::SetBodiesKinematic(bool kinematic) {
    SetKinematic(myRigidbody.get(), kinematic);
    SetKinematic(armRigidbodyL.get(), kinematic);
    SetKinematic(armRigidbodyR.get(), kinematic);
}

// Nothing in `body` runs until someone subscribes, so each step reads heights and settings as they
// are when it begins, not when the observable was made. The Ref is captured instead of `this`
// because the observable can outlive the crane.
Observable<Unit> Crane::Step(StepBody body) {
    auto self = Engine::Ref<Crane>(this);
    return Observable<Unit>::Create([self, body](const ObserverPtr<Unit>& o) -> Engine::Rx::DisposablePtr {
        Crane* c = self.get();
        if (!c) {
            // Completes without a value, so a subscriber that waits for OnNext gets none here.
            o->OnCompleted();
            return Engine::Rx::Disposable::Empty;
        }
        return body(c, o);
    });
}

void Crane::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("myRigidbody", myRigidbody);
    ar.Field("armRootL", armRootL);
    ar.Field("armRootR", armRootR);
    ar.Field("smokeEffect", smokeEffect);
    ar.Field("descentEffect", descentEffect);
}

// Derives the working references from the serialized ones, so it has to run again whenever those
// change. A missing part is logged but does not stop the crane; the steps check each part for null
// and go on with the rest.
void Crane::TakeParts() {
    myTransform = transform();
    craneTransform = myRigidbody ? myRigidbody->transform() : nullptr;
    armRigidbodyL = armRootL ? armRootL->GetComponent<Engine::Rigidbody>() : nullptr;
    armRigidbodyR = armRootR ? armRootR->GetComponent<Engine::Rigidbody>() : nullptr;
    armJointL = armRootL ? armRootL->GetComponent<Engine::HingeJoint>() : nullptr;
    armJointR = armRootR ? armRootR->GetComponent<Engine::HingeJoint>() : nullptr;
    if (!craneTransform || !armRigidbodyL || !armRigidbodyR || !armJointL || !armJointR)
        Engine::Log::Errorf("Crane on '{}': the body, an arm root's rigid body or its hinge joint is missing",
                            gameObject()->name());
}

// Without stage data the crane starts at (0, 5) with a descent of 3.
void Crane::Initialize(StageData* data) {
    TakeParts();
    Engine::Vector2 start = data ? data->StartPosition() : Engine::Vector2{0, 5};
    transform()->setLocalPosition({start.x, start.y, 0});
    descentAmount = data ? data->DescentAmount() : 3.0f;
    startPositionY = start.y;
    // Activation comes last: CraneGuide waits for an active crane and then reads its position and
    // DescentAmount once, so both must be final by now.
    gameObject()->SetActive(true);
}

void Crane::OnStart() {
    if (started) return;
    // Set before any work and not cleared here, so a second call returns at once and the end event
    // cannot fire twice.
    started = true;
    if (!craneTransform) TakeParts();
    // One step after another; all of it ends with the crane.
    auto serial = std::make_shared<Engine::Rx::SerialDisposable>();
    Engine::Rx::AddTo(serial, this);
    auto self = Engine::Ref<Crane>(this);
    auto run = std::make_shared<std::function<void(int)>>();
    // The stored function reaches itself through a weak pointer. A strong one would make it own
    // itself, and it would not be freed.
    std::weak_ptr<std::function<void(int)>> weakRun = run;
    *run = [self, serial, weakRun](int step) {
        Crane* c = self.get();
        // A step on a crane that is gone completes at once, which would run the chain on to its
        // end; this check stops it first.
        if (!c || serial->IsDisposed()) return;
        auto next = [weakRun, step] {
            if (auto r = weakRun.lock()) (*r)(step + 1);
        };
        Observable<Unit> s;
        switch (step) {
            case 0:
                s = c->OpenArmAsObservable();
                break;
            case 1:
                s = c->DescentCraneAsObservable();
                break;
            case 2:
                s = c->CloseArmAsObservable();
                break;
            case 3:
                s = c->RiseCraneAsObservable();
                break;
            default:
                Engine::Trace::Emit("craneMoveEnded");
                c->endMoved.OnNext(Unit{});
                return;
        }
        // Only completion leads on: the value is ignored, and an error leaves the chain where it
        // is with no end event. Set replaces the finished step's subscription. The steps complete
        // from a timer or a later update, and this line relies on it: a step completing inside
        // Subscribe would store its own subscription over its successor's.
        serial->Set(s.Subscribe([](Unit) {}, [](std::exception_ptr) {}, next));
    };
    // The chain keeps itself alive until the crane goes.
    BindToLifetime([run] { *run = nullptr; });
    (*run)(0);
}

Observable<Unit> Crane::OpenArmAsObservable() {
    auto self = Engine::Ref<Crane>(this);
    return Step([self](Crane* c, const ObserverPtr<Unit>& o) -> Engine::Rx::DisposablePtr {
        const auto& cfg = Settings();
        // The bodies must be dynamic before the velocities and springs below can move them.
        c->SetBodiesKinematic(false);
        SetVelocity(c->myRigidbody.get(), {0, 0, 0});
        Engine::HingeJoint* jl = c->armJointL.get();
        Engine::HingeJoint* jr = c->armJointR.get();
        const float open = static_cast<float>(cfg.OpenAngle), close = static_cast<float>(cfg.CloseAngle);
        if (jl) {
            jl->limits.min = -open;
            jl->limits.max = close;
        }
        if (jr) {
            jr->limits.min = open;
            jr->limits.max = -close;
        }
        // Both arms turn outward from mirrored targets: with an OpenAngle of 30 the left spring
        // aims at -30 and the right at +30.
        DriveSpring(jl, -open);
        DriveSpring(jr, open);
        Sound(OpenSound);
        // The step ends after two seconds whatever angle the arms have reached. AddTo drops the
        // timer if the crane is destroyed first.
        return Engine::Rx::AddTo(Engine::Rx::Timer(2.0).Subscribe([self, o](int64_t) {
            Crane* c = self.get();
            if (!c) return;
            for (Engine::HingeJoint* j : {c->armJointL.get(), c->armJointR.get()}) {
                if (!j) continue;
                // The spring stays off until CloseArmAsObservable calls DriveSpring, which also
                // restores the axis.
                j->useSpring = false;
                j->axis = {0, 0, 0};  // hold the open angle through the descent
                j->spring.targetPosition = 0;
            }
            o->OnNext(Unit{});
            o->OnCompleted();
        }),
                                 c);
    });
}

// Lowers the body until it has gone `descentAmount` down or is blocked, whichever comes first.
// From height 5 with a depth of 3 it ends at 2, or higher if something holds it up.
Observable<Unit> Crane::DescentCraneAsObservable() {
    auto self = Engine::Ref<Crane>(this);
    return Step([self](Crane* c, const ObserverPtr<Unit>& o) -> Engine::Rx::DisposablePtr {
        struct Run {
            float endY, lastY;
            int stuck = 0;
            bool descending = true;
            long long steps;
        };
        auto run = std::make_shared<Run>();
        run->endY = Height(c->craneTransform) - c->descentAmount;
        run->lastY = Height(c->craneTransform);
        run->steps = Engine::Physics::StepCount();
        const float speed = Settings().DescentSpeed;
        SetVelocity(c->myRigidbody.get(), {0, -speed, 0});
        Sound(MoveSound, true);
        // Set before OnCompleted starts the next step, so a further update cannot finish this one
        // twice.
        auto done = std::make_shared<bool>(false);
        return Engine::Rx::AddTo(Engine::Rx::EveryUpdate().Subscribe([self, o, run, done](int64_t) {
            Crane* c = self.get();
            if (!c || *done) return;
            const float y = Height(c->craneTransform);
            if (run->descending && y > run->endY) {
                // Set again each frame, because gravity and contacts change the speed in between.
                SetVelocity(c->myRigidbody.get(), {0, -Settings().DescentSpeed, 0});
                // Frames without a physics step move nothing; only frames after a step are
                // measured, so the blocked test means the same at any frame rate.
                const long long steps = Engine::Physics::StepCount();
                if (steps == run->steps) return;
                run->steps = steps;
                const float moved = std::fabs(run->lastY - y);
                run->lastY = y;
                // Two measured frames in a row with less than 0.01 of movement count as blocked:
                // 3.000, 2.996, 2.993 ends the descent, while one larger move between them starts
                // the count afresh. A DescentSpeed too low to cover 0.01 per measured frame would
                // also read as blocked.
                if (moved < 0.01f) {
                    if (++run->stuck >= 2) run->descending = false;
                } else {
                    run->stuck = 0;
                }
                // When blocked, the code falls through and finishes in this same frame, like a
                // descent that reached its depth.
                if (run->descending) return;
            }
            *done = true;
            StopSound(MoveSound);
            Zelk::ZelkDebug::Log("降下終了");
            SetVelocity(c->myRigidbody.get(), {0, 0, 0});
            // The arms are separate bodies with their own speed, so stopping the crane body alone
            // would leave them falling.
            SetVelocity(c->armRigidbodyL.get(), {0, 0, 0});
            SetVelocity(c->armRigidbodyR.get(), {0, 0, 0});
            if (Engine::GameObject* fx = c->descentEffect.get()) fx->SetActive(false);
            o->OnNext(Unit{});
            o->OnCompleted();
        }),
                                 c);
    });
}

Observable<Unit> Crane::CloseArmAsObservable() {
    auto self = Engine::Ref<Crane>(this);
    return Step([self](Crane* c, const ObserverPtr<Unit>& o) -> Engine::Rx::DisposablePtr {
        const float close = static_cast<float>(Settings().CloseAngle);
        // The targets are mirrored: a CloseAngle of 20 gives +20 on the left and -20 on the right.
        // The springs are not switched off afterwards, so they keep pressing during the rise.
        DriveSpring(c->armJointL.get(), close);
        DriveSpring(c->armJointR.get(), -close);
        Sound(CloseSound);
        auto time = std::make_shared<float>(0.0f);
        // Joins the guard and the timer, so that disposing of this step ends both.
        auto group = std::make_shared<Engine::Rx::CompositeDisposable>();
        // The arms may only close: an arm pushed back open is stopped.
        group->Add(Engine::Rx::AddTo(Engine::Rx::EveryUpdate().Subscribe([self, time](int64_t) {
            Crane* c = self.get();
            if (!c || *time >= 3.0f) return;
            // The left arm closes counter-clockwise, so a negative turn means opening; for the
            // right arm it is a positive one.
            if (Engine::Rigidbody* l = c->armRigidbodyL.get(); l && l->AngularVelocity() < 0)
                l->SetAngularVelocity(0);
            if (Engine::Rigidbody* r = c->armRigidbodyR.get(); r && r->AngularVelocity() > 0)
                r->SetAngularVelocity(0);
            *time += Engine::Time::deltaTime();
        }),
                                     c));
        // Closing takes a fixed three seconds, as arms that grip something may not reach their
        // target angle.
        group->Add(Engine::Rx::AddTo(Engine::Rx::Timer(3.0).Subscribe([o](int64_t) {
            o->OnNext(Unit{});
            o->OnCompleted();
        }),
                                     c));
        return group;
    });
}

// Lifts the body until it is back at `startPositionY`. The velocity is renewed each frame, so a
// heavy load slows the crane without stopping it for good.
Observable<Unit> Crane::RiseCraneAsObservable() {
    auto self = Engine::Ref<Crane>(this);
    return Step([self](Crane* c, const ObserverPtr<Unit>& o) -> Engine::Rx::DisposablePtr {
        SetVelocity(c->myRigidbody.get(), {0, Settings().RiseSpeed, 0});
        // Only the axis is set; spring and target remain as CloseArmAsObservable left them.
        for (Engine::HingeJoint* j : {c->armJointL.get(), c->armJointR.get()})
            if (j) j->axis = {0, 0, 1};
        // Spark has already silenced the motor of a struck crane, and it must not start again
        // here.
        if (!c->sparked) Sound(MoveSound, true);
        auto done = std::make_shared<bool>(false);
        return Engine::Rx::AddTo(Engine::Rx::EveryUpdate().Subscribe([self, o, done](int64_t) {
            Crane* c = self.get();
            if (!c || *done) return;
            if (Height(c->craneTransform) < c->startPositionY) {
                // Keep the grip: an arm turning open is turned back toward closing.
                if (Engine::Rigidbody* l = c->armRigidbodyL.get(); l && l->AngularVelocity() < 0)
                    l->SetAngularVelocity(RadiansPerSecond);
                // While closing, an opening arm is merely stopped; here it gets a push inward of
                // about 57 degrees per second, as the load now pulls on it.
                if (Engine::Rigidbody* r = c->armRigidbodyR.get(); r && r->AngularVelocity() > 0)
                    r->SetAngularVelocity(-RadiansPerSecond);
                SetVelocity(c->myRigidbody.get(), {0, Settings().RiseSpeed, 0});
                return;
            }
            *done = true;
            StopSound(MoveSound);
            SetVelocity(c->myRigidbody.get(), {0, 0, 0});
            // Kinematic again, so the load cannot drag the crane down from its start height.
            c->SetBodiesKinematic(true);
            o->OnNext(Unit{});
            o->OnCompleted();
        }),
                                 c);
    });
}

// Can come before or during the sequence, hence the TakeParts. The running step keeps its
// subscription: if the body is then held below `startPositionY`, the rise does not complete and
// the end event does not fire.
void Crane::Spark() {
    if (!craneTransform) TakeParts();
    // The motor stops with the crane.
    if (!sparked) StopSound(MoveSound);
    // Set after the check above, so that only the first strike stops the motor sound;
    // RiseCraneAsObservable reads it too.
    sparked = true;
    SetBodiesKinematic(true);
    if (Engine::GameObject* fx = smokeEffect.get()) fx->SetActive(true);
}

}  // namespace Plume
