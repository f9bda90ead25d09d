/*
 * Polls touch input on each update while swipes are valid and publishes it as three streams:
 * movement, swipe end and pinch. Initialize must run once to start the polling, which is tied to
 * this component's lifetime. CheckSwipe measures movement from a reference point that trails the
 * finger, while the trace measures the whole path from where the finger began.
 */
#include "game/ui/SwipeManager.h"

#include <cmath>

#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/rx/FrameStreams.h"
#include "lib/foundation/core/InputManager.h"

namespace Plume {

ENGINE_REGISTER_TYPE(SwipeManager)

using Zelk::InputManager;

float SwipeManager::CorrectAngle(float baseDegree, int devideCount) {
    // No sectors to snap to (the step would divide by zero or be 0).
    if (devideCount <= 0 || devideCount > 360) return baseDegree;
    // The division is in whole numbers: 7 sectors give a step of 51, not 51.43. With 4 sectors,
    // 135 / 90 = 1.5 rounds to 2 and gives 180, while 45 / 90 = 0.5 rounds to 0.
    const float step = static_cast<float>(360 / devideCount);
    return std::nearbyint(baseDegree / step) * step;
}

void SwipeManager::Initialize(bool speedNormalized, bool followWhileTap) {
    isSpeedNormalized = speedNormalized;
    moveWhileTap = followWhileTap;
    // A second subscription would run both checks twice per frame and publish each movement twice.
    if (isInitialized) return;
    isInitialized = true;
    Engine::Rx::AddTo(
        Engine::Rx::EveryUpdate().Where([this](int64_t) { return isSwipeValid; }).Subscribe([this](int64_t) {
            CheckSwipe();
            CheckPinch();
        }),
        this);
}

void SwipeManager::CheckSwipe() {
    if (InputManager::IsBeganSingleTap()) {
        tapStartPoint = prevTapPoint = InputManager::SinglePosition();
        // Two fingers landing together leave the start at (0, 0); the trace follows the first one.
        tracedStart = InputManager::FirstPosition();
    }
    float speed = 0, direction = 0;
    Engine::Vector2 pos;
    if (InputManager::IsMoreThanSingleTap()) {
        pos = InputManager::FirstPosition();
        Engine::Vector2 v = pos - prevTapPoint;
        // A normalized movement has length 1, so the speed becomes the frame time whatever the
        // distance.
        if (isSpeedNormalized) v = v.Normalized();
        speed = v.Magnitude() * Engine::Time::deltaTime();
        direction = speed > 0 ? (v.x > 0 ? 1.0f : -1.0f) : 0.0f;
        // Until the finger has left its start point the last angle is kept. A move to the right
        // has atan2 0, so degree is -90 and is published negated, as 90.
        if ((tapStartPoint - pos).SqrMagnitude() >= 1e-10f)
            degree = std::atan2(pos.y - prevTapPoint.y, pos.x - prevTapPoint.x) * 57.29578f - 90;
        // Without following, the reference is the last frame's position. With it, the point stays
        // put up to the minimum distance, then closes half the gap: 80 pixels away, it moves 40.
        if (!moveWhileTap)
            prevTapPoint = pos;
        else if (Engine::Vector2::Distance(prevTapPoint, pos) > prevDistanceMin)
            prevTapPoint += (pos - prevTapPoint) * 0.5f;
    }
    if (InputManager::IsEndSingleTap()) {
        const Engine::Vector2 path = pos - tracedStart;
        const float distance = path.Magnitude();
        const char* name = "none";
        if (distance >= 1) {
            static const char* const names[] = {"up", "right", "down", "left"};
            const float angle = 90 - std::atan2(path.y, path.x) * Engine::Mathf::Rad2Deg;  // 0 up, 90 right
            // The angle runs from -90 to 270. A path to the left gives -90 and sector -1, which
            // the next line wraps to 3, the index of left.
            const int sector = static_cast<int>(CorrectAngle(angle, 4) / 90);
            name = names[((sector % 4) + 4) % 4];
        }
        Engine::Trace::Emit("swipe", {{"direction", name}, {"distance", distance}});
        swipeEndSubject.OnNext(Engine::Rx::Unit{});
    } else {
        swipeSubject.OnNext({-degree, direction, speed});
    }
}

void SwipeManager::CheckPinch() {
    if (InputManager::IsDoubleTap()) {
        const float d = InputManager::DoubleDistance();
        if (!pinching) {
            pinching = true;
            // Setting both to the current distance makes the first published change 0 instead of a
            // jump from the previous pinch.
            pinchStart = pinchLast = d;
        }
        pinchSubject.OnNext(d - pinchLast);
        pinchLast = d;
    } else if (pinching) {
        pinching = false;
        Engine::Trace::Emit("pinch", {{"distance", pinchLast - pinchStart}});
    }
}

void SwipeManager::OnDestroy() {
    SingletonComponent::OnDestroy();
    // Completing the subjects tells subscribers that no more values will come.
    swipeSubject.OnCompleted();
    swipeEndSubject.OnCompleted();
    pinchSubject.OnCompleted();
}

void SwipeManager::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("prevDistanceMin", prevDistanceMin);
    ar.Field("isSpeedNormalized", isSpeedNormalized);
    ar.Field("moveWhileTap", moveWhileTap);
}

}  // namespace Plume
