// Serialization and the simple accessors of the physics components; the world does the rest.
#include "engine/core/Serialize.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/GameObject.h"

namespace Engine {

ENGINE_REGISTER_TYPE(Rigidbody)
ENGINE_REGISTER_TYPE(BoxCollider)
ENGINE_REGISTER_TYPE(CircleCollider)
ENGINE_REGISTER_TYPE(HingeJoint)

void Rigidbody::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("isKinematic", isKinematic);
    ar.Field("mass", mass);
    ar.Field("gravityScale", gravityScale);
    ar.Field("drag", drag);
    ar.Field("angularDrag", angularDrag);
    ar.Field("constraints", constraints);
    ar.Field("automaticCenterOfMass", automaticCenterOfMass);
    ar.Field("centerOfMass", centerOfMass);
    ar.Field("automaticInertia", automaticInertia);
    ar.Field("inertia", inertia);
}

void Collider::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("isTrigger", isTrigger);
    ar.Field("friction", friction);
    ar.Field("bounciness", bounciness);
}

Rigidbody* Collider::AttachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }

void BoxCollider::Serialize(Archive& ar) {
    Collider::Serialize(ar);
    ar.Field("size", size);
    ar.Field("center", center);
}

void CircleCollider::Serialize(Archive& ar) {
    Collider::Serialize(ar);
    ar.Field("radius", radius);
    ar.Field("center", center);
}

void JointSpring::Serialize(Archive& ar) {
    ar.Field("spring", spring);
    ar.Field("damper", damper);
    ar.Field("targetPosition", targetPosition);
}

void JointLimits::Serialize(Archive& ar) {
    ar.Field("min", min);
    ar.Field("max", max);
}

void HingeJoint::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("connectedBody", connectedBody);
    ar.Field("anchor", anchor);
    ar.Field("axis", axis);
    ar.Field("useSpring", useSpring);
    ar.Field("spring", spring);
    ar.Field("useLimits", useLimits);
    ar.Field("limits", limits);
}

}  // namespace Engine
