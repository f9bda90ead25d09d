#pragma once
#include "engine/base/Math.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"
#include "engine/rx/Unit.h"
#include "lib/foundation/core/SingletonComponent.h"

namespace Plume::Game::Input {

// The game's single-finger touch: exactly one finger down is a touch; a second finger ends it, and
// going back to one finger starts a new one. Persistent (start-up list); read as Instance().
class InputManager : public SingletonComponent<InputManager> {
    ENGINE_TYPE(InputManager, SingletonComponent<InputManager>, "Plume.Game.Input.InputManager")

public:
    bool IsTouching() const { return isTouching; }
    // Screen pixels, origin bottom-left.
    Engine::Vector2 StartTouchPosition() const { return startTouchPosition; }
    Engine::Vector2 TouchPosition() const { return touchPosition; }

    Engine::Rx::Observable<Engine::Rx::Unit> OnTouchStartAsObservable() const {
        return touchStart.AsObservable();
    }
    Engine::Rx::Observable<Engine::Rx::Unit> OnTouchEndAsObservable() const {
        return touchEnd.AsObservable();
    }

    void Update() override;
    void OnDestroy() override;
    ~InputManager() override;

private:
    bool isTouching = false;
    Engine::Vector2 startTouchPosition;
    Engine::Vector2 touchPosition;
    Engine::Rx::Subject<Engine::Rx::Unit> touchStart;
    Engine::Rx::Subject<Engine::Rx::Unit> touchEnd;
};

}  // namespace Plume::Game::Input
