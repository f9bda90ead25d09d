/*
 * Answers touch questions straight from Engine::Input and keeps no state, so results hold only for
 * the current frame. The count predicates also act as guards for the functions that index the
 * touch list.
 */
#include "lib/foundation/core/InputManager.h"

#include "engine/platform/Input.h"

namespace Zelk {

using Engine::Input;
using Engine::TouchPhase;

bool InputManager::IsSingleTap() {
    return Input::touchCount() == 1;
}
bool InputManager::IsDoubleTap() {
    return Input::touchCount() == 2;
}
bool InputManager::IsMultiTap() {
    return Input::touchCount() > 1;
}
bool InputManager::IsMoreThanSingleTap() {
    return Input::touchCount() >= 1;
}

bool InputManager::IsBeganSingleTap() {
    // The count test comes first and short-circuits, so touches()[0] is not read on an empty list.
    // Other fingers may be down too.
    return IsMoreThanSingleTap() && Input::touches()[0].phase == TouchPhase::Began;
}

bool InputManager::IsEndSingleTap() {
    return IsMoreThanSingleTap() && Input::touches()[0].phase == TouchPhase::Ended;
}

Engine::Vector2 InputManager::SinglePosition() {
    return IsSingleTap() ? Input::touches()[0].position : Engine::Vector2{};
}

Engine::Vector2 InputManager::FirstPosition() {
    return IsMoreThanSingleTap() ? Input::touches()[0].position : Engine::Vector2{};
}

float InputManager::DoubleDistance() {
    // A third finger also gives 0, not the distance between the first two.
    if (!IsDoubleTap()) return 0;
    const auto& t = Input::touches();
    // Touches at (0, 0) and (30, 40) are 50 apart.
    return Engine::Vector2::Distance(t[0].position, t[1].position);
}

}  // namespace Zelk
