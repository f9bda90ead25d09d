// Serialization and the simple accessors of the physics components; the world does the rest.
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

// Connects the physics components to PhysicsWorld: accessors pass straight through, and the
// enable, disable and destroy hooks put a component into the world or take it out. Settings are
// plain fields that Serialize reads or writes; changing one does not call the world, which finds
// the difference at a later sync. A collider also owns an optional stream of trigger entries, made
// on first request and completed on destruction.
ENGINE_REGISTER_TYPE(Rigidbody)
ENGINE_REGISTER_TYPE(BoxCollider)
ENGINE_REGISTER_TYPE(CircleCollider)
ENGINE_REGISTER_TYPE(HingeJoint)

Vector3 Rigidbody::Velocity() const {
    return PhysicsWorld::GetVelocity(this);
}
void Rigidbody::SetVelocity(Vector3 v) {
    PhysicsWorld::SetVelocity(this, v);
}
float Rigidbody::AngularVelocity() const {
    return PhysicsWorld::GetAngularVelocity(this);
}
void Rigidbody::SetAngularVelocity(float d) {
    PhysicsWorld::SetAngularVelocity(this, d);
}
bool Rigidbody::IsSleeping() const {
    return PhysicsWorld::IsSleeping(this);
}
void Rigidbody::WakeUp() {
    PhysicsWorld::SetAwake(this, true);
}
void Rigidbody::Sleep() {
    PhysicsWorld::SetAwake(this, false);
}
void Rigidbody::MovePosition(Vector3 p) {
    PhysicsWorld::MovePosition(this, p);
}
void Rigidbody::AddForce(Vector3 f) {
    PhysicsWorld::AddForce(this, f);
}
Vector3 Rigidbody::Position() const {
    return PhysicsWorld::Position(this);
}
void Rigidbody::OnEnable() {
    PhysicsWorld::AddRigidbody(this);
}
void Rigidbody::OnDisable() {
    PhysicsWorld::RemoveRigidbody(this);
}
// Disable, destroy and the destructor all lead to the same removal, so RemoveRigidbody must accept
// a component that has already left. Colliders and joints follow the same pattern.
void Rigidbody::OnDestroy() {
    PhysicsWorld::RemoveRigidbody(this);
}
Rigidbody::~Rigidbody() {
    PhysicsWorld::RemoveRigidbody(this);
}

void Collider::OnEnable() {
    PhysicsWorld::AddCollider(this);
}
void Collider::OnDisable() {
    PhysicsWorld::RemoveCollider(this);
}
void Collider::OnDestroy() {
    PhysicsWorld::RemoveCollider(this);
    // Tells subscribers that no more entries will come. The collider has left the world by then,
    // and a stream nobody asked for does not exist.
    if (triggerEntered) triggerEntered->OnCompleted();
}
Collider::~Collider() {
    PhysicsWorld::RemoveCollider(this);
}

Rx::Observable<Collider*> Collider::OnTriggerEnterAsObservable() {
    // Made once and then shared by later callers. Deliver skips colliders whose stream was never
    // made.
    if (!triggerEntered) triggerEntered.emplace();
    return triggerEntered->AsObservable();
}

float HingeJoint::Angle() const {
    return PhysicsWorld::JointAngle(this);
}
float HingeJoint::Velocity() const {
    return PhysicsWorld::JointSpeed(this);
}
void HingeJoint::OnEnable() {
    PhysicsWorld::AddJoint(this);
}
void HingeJoint::OnDisable() {
    PhysicsWorld::RemoveJoint(this);
}
void HingeJoint::OnDestroy() {
    PhysicsWorld::RemoveJoint(this);
}
HingeJoint::~HingeJoint() {
    PhysicsWorld::RemoveJoint(this);
}

void Rigidbody::Serialize(Archive& ar) {
    // The base fields come first. The names are the keys in the stored data, so renaming one loses
    // touch with existing data. Velocity is run-time state and is not stored.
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

// Looked up afresh at each call, so the answer follows changes of parent.
Rigidbody* Collider::AttachedRigidbody() const {
    return GetComponentInParent<Rigidbody>();
}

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
    // In degrees: ApplySpring converts it to radians, so 90 becomes about 1.57.
    ar.Field("targetPosition", targetPosition);
}

void JointLimits::Serialize(Archive& ar) {
    // Also degrees. ApplyLimits swaps the two if they are out of order once the axis' sign is
    // applied.
    ar.Field("min", min);
    ar.Field("max", max);
}

void HingeJoint::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("connectedBody", connectedBody);
    ar.Field("anchor", anchor);
    // Only the sign of z matters for the direction of turning; an axis of all zeros makes
    // SyncJoint hold the joint at its present angle.
    ar.Field("axis", axis);
    ar.Field("useSpring", useSpring);
    ar.Field("spring", spring);
    ar.Field("useLimits", useLimits);
    ar.Field("limits", limits);
}

}  // namespace Engine
