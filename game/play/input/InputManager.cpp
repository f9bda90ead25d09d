/*
 * Polls the touch count each frame and turns it into a touch state, two positions and start and
 * end events.
 */
#include "game/play/input/InputManager.h"

#include "engine/platform/Input.h"

namespace Plume::Game::Input {

ENGINE_REGISTER_TYPE(InputManager)

void InputManager::Update() {
    if (Engine::Input::touchCount() == 1) {
        Engine::Vector2 p = Engine::Input::GetTouch(0).position;
        if (!isTouching) {
            isTouching = true;
            // Both positions are stored before the event goes out, so a touchStart subscriber
            // already reads the new touch.
            touchPosition = p;
            startTouchPosition = p;
            touchStart.OnNext();
        }
        touchPosition = p;
    } else if (isTouching) {
        isTouching = false;
        touchEnd.OnNext();
    }
}

void InputManager::OnDestroy() {
    SingletonComponent::OnDestroy();
    touchStart.OnCompleted();
    touchEnd.OnCompleted();
}

InputManager::~InputManager() = default;

}  // namespace Plume::Game::Input
