#pragma once
// Internal to engine/physics: the Box2D world behind the components. Not for game code. How it
// steps, pairs and reports is drawn out in docs/PHYSICS.md.
#include <functional>

#include "engine/base/Math.h"

class b2World;

namespace Engine {

class Collider;
class HingeJoint;
class Rigidbody;

class PhysicsWorld {
public:
    static void AddRigidbody(Rigidbody* rb);
    static void RemoveRigidbody(Rigidbody* rb);
    static void AddCollider(Collider* c);
    static void RemoveCollider(Collider* c);
    static void AddJoint(HingeJoint* j);
    static void RemoveJoint(HingeJoint* j);

    // One fixed step: sync from transforms, springs, Box2D step, write back, own sensor pass.
    static void Step(float dt);
    // Trigger and contact callbacks gathered by the steps of this frame.
    static void DeliverEvents();
    static void Sync();

    // The Box2D world, for the benchmark's bare comparison and tests.
    static b2World* Box2DWorld();
    // Rigidbody access used by its methods.
    static void SetVelocity(Rigidbody* rb, Vector3 v);
    static Vector3 GetVelocity(const Rigidbody* rb);
    static void SetAngularVelocity(Rigidbody* rb, float degPerSec);
    static float GetAngularVelocity(const Rigidbody* rb);
    static bool IsSleeping(const Rigidbody* rb);
    static void SetAwake(Rigidbody* rb, bool awake);
    static void MovePosition(Rigidbody* rb, Vector3 p);
    static void AddForce(Rigidbody* rb, Vector3 f);
    static Vector3 Position(const Rigidbody* rb);
    static float JointAngle(const HingeJoint* j);
    static float JointSpeed(const HingeJoint* j);
};

}  // namespace Engine
