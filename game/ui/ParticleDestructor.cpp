/*
 * Polls a particle system through a per-frame subscription that ends itself just before it
 * destroys the target.
 */
#include "game/ui/ParticleDestructor.h"

#include <memory>

#include "engine/base/Log.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/render/ParticleSystem.h"
#include "engine/rx/FrameStreams.h"
#include "engine/rx/SingleAssignmentDisposable.h"

namespace Plume {

ENGINE_REGISTER_TYPE(ParticleDestructor)

void ParticleDestructor::Start() {
    system = gameObject()->GetComponent<Engine::ParticleSystem>();
    if (!system) {
        Engine::Log::Warningf("ParticleDestructor on '{}': no particle system on the object",
                              gameObject()->name());
        return;
    }
    auto check = std::make_shared<Engine::Rx::SingleAssignmentDisposable>();
    // The callback holds check so that it can end its own subscription. Dispose comes before
    // Destroy, so no later frame asks for the removal again.
    check->Set(Engine::Rx::EveryUpdate().Subscribe([this, check](int64_t) {
        // A null system counts as finished, so the target is still destroyed if the particle
        // system goes away first.
        Engine::ParticleSystem* ps = system.get();
        // Not playing is not enough: particles already out would vanish mid-flight.
        if (ps && (ps->isPlaying() || ps->IsAlive(true))) return;
        check->Dispose();
        Engine::GameObject* target = destructorTarget ? destructorTarget.get() : gameObject();
        Engine::Object::Destroy(target);
    }));
    Engine::Rx::AddTo(check, this);
}

void ParticleDestructor::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("destructorTarget", destructorTarget);
}

}  // namespace Plume
