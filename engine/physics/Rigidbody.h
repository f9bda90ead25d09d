#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace Engine {

namespace PhysicsDetail {
struct Access;
struct BodyRecord;
}  // namespace PhysicsDetail

// A body the physics world moves (dynamic) or that moves only when told (kinematic). Colliders on
// this object and below it (down to the next Rigidbody) form its shape. Main thread only.
// Angles are degrees, counter-clockwise positive; angular velocity is degrees per second.
class Rigidbody : public Behaviour {
    ENGINE_TYPE(Rigidbody, Behaviour, "Engine.Rigidbody")

public:
    enum Constraints : int {
        None = 0,
        FreezePositionX = 1 << 0,
        FreezePositionY = 1 << 1,
        FreezeRotation = 1 << 2,
    };

    // Kinematic bodies ignore forces and velocities: they move by MovePosition or their transform.
    bool isKinematic = false;
    // The body's mass, whatever its shapes (drawn arms keep the same feel as they grow).
    float mass = 1.0f;
    float gravityScale = 1.0f;
    float drag = 0.0f;          // linear damping, 1/s
    float angularDrag = 0.05f;  // angular damping, 1/s
    int constraints = None;
    // Where the mass sits and how it turns: from the shapes (scaled to `mass`) unless switched off.
    bool automaticCenterOfMass = true;
    Vector3 centerOfMass;  // local, used when automaticCenterOfMass is false
    bool automaticInertia = true;
    float inertia = 1.0f;  // about the centre of mass, used when automaticInertia is false

    Vector3 Velocity() const;
    void SetVelocity(Vector3 v);
    float AngularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degreesPerSecond);
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();
    // Dynamic: teleports. Kinematic: moves there during the next step (pushing what is in the way).
    void MovePosition(Vector3 position);
    void AddForce(Vector3 force);
    // World position of the body as the physics world holds it.
    Vector3 Position() const;

    void SetKinematic(bool kinematic) { isKinematic = kinematic; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Serialize(Archive& ar) override;
    ~Rigidbody() override;

private:
    friend struct PhysicsDetail::Access;
    // The physics world's side of this body.
    PhysicsDetail::BodyRecord* record = nullptr;
    // Velocity asked for before the body exists in the world (or while kinematic).
    Vector3 pendingVelocity;
    float pendingAngularVelocity = 0;
};

}  // namespace Engine
