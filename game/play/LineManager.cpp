/*
 * Links the line controller to the collider generator through two subscriptions: an updated line
 * gets a collider for the arm being drawn, and the end of a stroke clears both helpers, then
 * notifies outside observers if both arms exist. Initialize makes these links, so nothing is
 * forwarded before it succeeds; OnDestroy drops them and completes the subject.
 */
#include "game/play/LineManager.h"

#include "engine/base/Log.h"
#include "engine/core/Serialize.h"
#include "game/play/LineColliderGenerator.h"
#include "game/play/LineController.h"

namespace Plume::Game {

ENGINE_REGISTER_TYPE(LineManager)

void LineManager::Initialize() {
    if (initialized) return;
    LineController* c = controller.get();
    LineColliderGenerator* gen = colliderGenerator.get();
    if (!c || !gen) {
        Engine::Log::Error("LineManager: controller or collider generator missing");
        return;
    }
    // Set only once both references resolve, so a call that failed above can be repeated.
    initialized = true;
    c->Initialize(armRootL.get(), armRootR.get());
    gen->Initialize(armRootL.get(), armRootR.get());
    subscriptions->Add(c->OnLineUpdatedAsObservable().Subscribe([this](LineDrawingObject* line) {
        LineController* ctl = controller.get();
        LineColliderGenerator* g = colliderGenerator.get();
        if (ctl && g)
            g->GenerateCollider(line, ctl->CurrentDrawingArmType() == LineController::ArmType::Left);
    }));
    subscriptions->Add(c->OnEndDrawingAsObservable().Subscribe([this](Engine::Rx::Unit) {
        LineController* ctl = controller.get();
        if (!ctl) return;
        ctl->ClearLineObject();
        if (LineColliderGenerator* g = colliderGenerator.get()) g->Clear();
        // After the first arm alone the clearing still happens, but observers hear nothing.
        if (ctl->IsDoubleArmCreated()) endDrawingSubject.OnNext({});
    }));
}

void LineManager::OnDestroy() {
    subscriptions->Dispose();
    endDrawingSubject.OnCompleted();
}

void LineManager::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("controller", controller);
    ar.Field("colliderGenerator", colliderGenerator);
    ar.Field("armRootL", armRootL);
    ar.Field("armRootR", armRootR);
}

}  // namespace Plume::Game
