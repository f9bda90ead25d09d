#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {

class Rigidbody;
namespace PhysicsDetail {
struct Access;
struct JointRecord;
}  // namespace PhysicsDetail

struct JointSpring {
    float spring = 0;          // torque per radian of error
    float damper = 0;          // torque per radian per second
    float targetPosition = 0;  // degrees
    void Serialize(Archive& ar);
};

struct JointLimits {
    float min = 0;  // degrees; the pair is ordered when applied, so min > max is no error
    float max = 0;
    void Serialize(Archive& ar);
};

// Pins this object's Rigidbody to `connectedBody` (null: the world) at `anchor` (local to this
// object), free to turn about Z. Angle() is this body's turn relative to the connected one since
// the joint was made, degrees, counter-clockwise positive for axis (0, 0, 1). Axis (0, 0, -1)
// measures every angle (targets and limits too) the other way round. Axis zero holds the angle it
// has at that moment (through the limits) until an axis is set again, which restores the limits.
class HingeJoint : public Behaviour {
    ENGINE_TYPE(HingeJoint, Behaviour, "Engine.HingeJoint")

public:
    Ref<Rigidbody> connectedBody;
    Vector3 anchor;
    Vector3 axis{0, 0, 1};
    bool useSpring = false;
    JointSpring spring;
    bool useLimits = false;
    JointLimits limits;

    float Angle() const;
    float Velocity() const;  // degrees per second

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Serialize(Archive& ar) override;
    ~HingeJoint() override;

private:
    friend struct PhysicsDetail::Access;
    // The physics world's side of this joint.
    PhysicsDetail::JointRecord* record = nullptr;
};

}  // namespace Engine
