#pragma once
#include <vector>

#include "engine/base/Math.h"

namespace Engine {

class Collider;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Transform* transform = nullptr;
};

// The physics world's settings and queries. Main thread only. Steps run at the frame loop's
// fixed steps (0.02 s, accumulated); trigger callbacks come after the frame's steps.
class Physics {
public:
    static constexpr int AllLayers = ~0;
    static constexpr float fixedDeltaTime = 0.02f;

    // Along the camera's view, which in the plane is a point query at origin.xy: the colliders
    // (triggers too) on `layerMask` that hold the point. Several: the one nearest the camera
    // (lowest z), then the earliest made. direction and maxDistance are kept for the callers' form.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = 1e9f,
                        int layerMask = AllLayers);
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = 1e9f,
                                              int layerMask = AllLayers);

    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    static void SetGravity(Vector3 gravity);
    static Vector3 Gravity();

    // Steps run so far in this run (per-frame rules use it to tell frames that carried a step).
    static long long StepCount();
    // Applies transform, collider and body changes made since the last step, now.
    static void SyncTransforms();
};

}  // namespace Engine
