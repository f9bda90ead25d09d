// Hinge joints: Box2D revolute joints made once both bodies exist, kept in step with the
// component's settings, and the spring Box2D lacks.
#include <algorithm>

#include "engine/physics/PhysicsState.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine::PhysicsDetail {

namespace {

float Sign(const JointRecord* jr) {
    return jr->axis.z < 0 ? -1.0f : 1.0f;
}
bool AxisZero(Vector3 a) {
    return a.x == 0 && a.y == 0 && a.z == 0;
}

void ApplyLimits(JointRecord* jr) {
    HingeJoint* h = jr->joint;
    b2RevoluteJoint* j = jr->j;
    if (jr->holding) {
        j->SetLimits(jr->heldAngle, jr->heldAngle);
        j->EnableLimit(true);
        return;
    }
    if (!h->useLimits) {
        j->EnableLimit(false);
        return;
    }
    // Box2D asserts lower <= upper: the pair is ordered, in the axis' sense.
    float sgn = Sign(jr);
    float lo = h->limits.min * Mathf::Deg2Rad * sgn, hi = h->limits.max * Mathf::Deg2Rad * sgn;
    if (lo > hi) std::swap(lo, hi);
    j->SetLimits(lo, hi);
    j->EnableLimit(true);
}

void WakeJointBodies(JointRecord* jr) {
    if (jr->b && jr->b->body) jr->b->body->SetAwake(true);
    if (jr->a && jr->a->body && jr->a->body->GetType() != b2_staticBody) jr->a->body->SetAwake(true);
}

float AngleSign(const HingeJoint* j) {
    return j->axis.z < 0 ? -1.0f : 1.0f;
}

}  // namespace

void SyncJoint(JointRecord* jr) {
    State& s = S();
    HingeJoint* h = jr->joint;
    if (!jr->j) {
        Rigidbody* own = h->GetComponent<Rigidbody>();
        BodyRecord* b = own ? RecordOf(own) : nullptr;
        Rigidbody* other = h->connectedBody.get();
        // A connected body that is gone leaves the joint broken, not pinned to the world.
        if (!other && h->connectedBody.handle().generation != 0) return;
        BodyRecord* a = other ? RecordOf(other) : nullptr;
        if (!b || (other && !a) || a == b) return;
        jr->a = a;
        jr->b = b;
        b2RevoluteJointDef d;
        Vector3 anchor = h->transform()->TransformPoint(h->anchor);
        d.Initialize(a ? a->body : s.ground, b->body, b2Vec2(anchor.x, anchor.y));
        d.collideConnected = false;
        jr->j = static_cast<b2RevoluteJoint*>(s.world->CreateJoint(&d));
        jr->holding = false;
        jr->axis = h->axis;
        jr->useSpring = h->useSpring;
        jr->useLimits = h->useLimits;
        jr->target = h->spring.targetPosition;
        jr->lmin = h->limits.min;
        jr->lmax = h->limits.max;
        if (AxisZero(h->axis)) {
            jr->holding = true;
            jr->heldAngle = jr->j->GetJointAngle();
        }
        ApplyLimits(jr);
        return;
    }
    bool changed = false;
    if (!(h->axis == jr->axis)) {
        bool zeroNow = AxisZero(h->axis);
        if (zeroNow && !jr->holding) {
            jr->holding = true;
            jr->heldAngle = jr->j->GetJointAngle();
        } else if (!zeroNow) {
            jr->holding = false;  // the limits come back
        }
        jr->axis = zeroNow ? jr->axis : h->axis;
        if (zeroNow) jr->axis = Vector3{0, 0, 0};
        changed = true;
    }
    if (h->useLimits != jr->useLimits || h->limits.min != jr->lmin || h->limits.max != jr->lmax) {
        jr->useLimits = h->useLimits;
        jr->lmin = h->limits.min;
        jr->lmax = h->limits.max;
        changed = true;
    }
    if (h->useSpring != jr->useSpring || h->spring.targetPosition != jr->target) {
        jr->useSpring = h->useSpring;
        jr->target = h->spring.targetPosition;
        WakeJointBodies(jr);  // a new goal: a resting arm must move again
    }
    if (changed) {
        ApplyLimits(jr);
        WakeJointBodies(jr);
    }
}

// The spring Box2D lacks, from the joint angle before each step. The torque never wakes a sleeping
// body: a spring at rest on its target would otherwise keep it awake for ever.
void ApplySpring(JointRecord* jr) {
    HingeJoint* h = jr->joint;
    if (!jr->j || !h->useSpring || jr->holding || AxisZero(h->axis)) return;
    float sgn = Sign(jr);
    float angle = sgn * jr->j->GetJointAngle();
    float speed = sgn * jr->j->GetJointSpeed();
    float torque =
        -h->spring.spring * (angle - h->spring.targetPosition * Mathf::Deg2Rad) - h->spring.damper * speed;
    torque *= sgn;
    b2Body* bb = jr->j->GetBodyB();
    b2Body* ba = jr->j->GetBodyA();
    if (bb->GetType() == b2_dynamicBody) bb->ApplyTorque(torque, false);
    if (ba->GetType() == b2_dynamicBody) ba->ApplyTorque(-torque, false);
}

}  // namespace Engine::PhysicsDetail

namespace Engine {

using namespace PhysicsDetail;

float PhysicsWorld::JointAngle(const HingeJoint* j) {
    JointRecord* r = Access::Record(j);
    if (!r || !r->j) return 0;
    return AngleSign(j) * r->j->GetJointAngle() * Mathf::Rad2Deg;
}

float PhysicsWorld::JointSpeed(const HingeJoint* j) {
    JointRecord* r = Access::Record(j);
    if (!r || !r->j) return 0;
    return AngleSign(j) * r->j->GetJointSpeed() * Mathf::Rad2Deg;
}

}  // namespace Engine
