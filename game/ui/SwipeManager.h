#pragma once
#include "engine/base/Math.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"
#include "engine/rx/Unit.h"
#include "lib/foundation/core/SingletonComponent.h"

namespace Plume {

// One frame of a swipe: the angle (0 up, 90 right, 180 down, -90 left), the horizontal direction
// (1, -1 or 0) and the speed.
struct MoveInfo {
    float Degree = 0;
    float XDirection = 0;
    float Speed = 0;
};

// Turns the first finger's movement into a swipe record every frame (speed 0 without a finger) and
// a swipe-end event when it lifts; and two fingers' spread into a pinch. Offered to screens that
// need it; the boot scene starts one for the session that no game flow listens to. Traced: swipe {direction
// up/right/down/left/none, distance} at each swipe end, pinch {distance: change of the fingers' spread} when
// two fingers stop being two.
class SwipeManager : public SingletonComponent<SwipeManager> {
    ENGINE_TYPE(SwipeManager, SingletonComponent<SwipeManager>, "Plume.SwipeManager")

public:
    // Pixels beyond which the reference point follows the finger.
    float prevDistanceMin = 50;

    bool IsInitialized() const { return isInitialized; }
    bool IsSwipeValid() const { return isSwipeValid; }

    // Stores both flags; the first call starts the per-frame check (each frame while the swipe is
    // valid), later calls only change the flags.
    void Initialize(bool isSpeedNormalized = true, bool moveWhileTap = true);
    void SetSwipeValid(bool isValid) { isSwipeValid = isValid; }
    Engine::Rx::Observable<MoveInfo> SwipeAsObservable() const { return swipeSubject.AsObservable(); }
    Engine::Rx::Observable<Engine::Rx::Unit> SwipeEndAsObservable() const {
        return swipeEndSubject.AsObservable();
    }
    // While exactly two fingers touch: each frame, how much their distance grew (pixels; negative
    // when they close), 0 on the first frame of the pair.
    Engine::Rx::Observable<float> PinchAsObservable() const { return pinchSubject.AsObservable(); }

    // `baseDegree` snapped to the nearest of `devideCount` equal sectors: step = 360 / count in
    // whole numbers, result = round(base / step) x step, halves to the even neighbour. A count of 0
    // or less, or above 360, has no sectors: the base angle comes back.
    static float CorrectAngle(float baseDegree, int devideCount);

    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

private:
    void CheckSwipe();
    void CheckPinch();

    bool isInitialized = false;
    bool isSwipeValid = true;
    Engine::Vector2 tapStartPoint;
    Engine::Vector2 prevTapPoint;
    float degree = 0;
    Engine::Rx::Subject<MoveInfo> swipeSubject;
    Engine::Rx::Subject<Engine::Rx::Unit> swipeEndSubject;
    bool isSpeedNormalized = true;
    bool moveWhileTap = true;

    Engine::Vector2 tracedStart;  // where the first finger began, for the swipe trace
    Engine::Rx::Subject<float> pinchSubject;
    bool pinching = false;
    float pinchStart = 0;
    float pinchLast = 0;
};

}  // namespace Plume
