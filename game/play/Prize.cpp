#include "game/play/Prize.h"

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

void Prize::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("PrizeRigidBody", prizeRigidBody);
}

}  // namespace Plume
