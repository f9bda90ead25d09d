#pragma once
#include "engine/core/Transform.h"
#include "engine/rx/CompositeDisposable.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"
#include "engine/rx/Unit.h"

namespace Plume::Game {

class LineController;
class LineColliderGenerator;

// Joins the drawing to the collider generator and reports when both arms are drawn.
class LineManager : public Engine::Behaviour {
    ENGINE_TYPE(LineManager, Engine::Behaviour, "Plume.Game.LineManager")

public:
    // Enables drawing for this attempt. Once per scene load; later calls are ignored.
    void Initialize();
    bool IsInitialized() const { return initialized; }
    // Fires when a stroke ends and both arms have been drawn.
    Engine::Rx::Observable<Engine::Rx::Unit> OnEndDrawingAsObservable() const {
        return endDrawingSubject.AsObservable();
    }

    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

    Engine::Ref<LineController> controller;
    Engine::Ref<LineColliderGenerator> colliderGenerator;
    Engine::Ref<Engine::Transform> armRootL;
    Engine::Ref<Engine::Transform> armRootR;

private:
    Engine::Rx::Subject<Engine::Rx::Unit> endDrawingSubject;
    bool initialized = false;
    std::shared_ptr<Engine::Rx::CompositeDisposable> subscriptions =
        std::make_shared<Engine::Rx::CompositeDisposable>();
};

}  // namespace Plume::Game
