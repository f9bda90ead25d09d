/*
 * Tells whether the prize has come to rest, by a strict test (asleep) and a looser one (asleep or
 * almost still). Both ask PrizeRigidBody, which falls back to the object's own body when the
 * reference is unset.
 */
#include "game/play/Prize.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/physics/Rigidbody.h"

namespace Plume {

ENGINE_REGISTER_TYPE(Prize)

Engine::Rigidbody* Prize::PrizeRigidBody() const {
    if (Engine::Rigidbody* rb = prizeRigidBody.get()) return rb;
    return GetComponent<Engine::Rigidbody>();
}

bool Prize::IsSleeping() const {
    Engine::Rigidbody* rb = PrizeRigidBody();
    return rb && rb->IsSleeping();
}

bool Prize::IsSettled() const {
    Engine::Rigidbody* rb = PrizeRigidBody();
    if (!rb) return false;
    if (rb->IsSleeping()) return true;
    // The physics world's own sleep tolerances: 0.01 units per second, 2 degrees per second.
    const Engine::Vector3 v = rb->Velocity();
    // Compares squared speed, so (0.008, 0.008) fails although each part is below 0.01.
    return v.x * v.x + v.y * v.y <= 0.01f * 0.01f && std::fabs(rb->AngularVelocity()) <= 2.0f;
}

void Prize::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("PrizeRigidBody", prizeRigidBody);
}

}  // namespace Plume
