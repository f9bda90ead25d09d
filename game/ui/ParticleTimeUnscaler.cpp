/*
 * Swaps a time setting on a group of particle systems and keeps the old values for the way back.
 */
#include "game/ui/ParticleTimeUnscaler.h"

#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"

namespace Plume {

ENGINE_REGISTER_TYPE(ParticleTimeUnscaler)

void ParticleTimeUnscaler::OnEnable() {
    held.clear();
    for (Engine::ParticleSystem* ps : gameObject()->GetComponentsInChildren<Engine::ParticleSystem>(true)) {
        // Saved before it is overwritten, so a system that already ran unscaled stays that way
        // after OnDisable.
        held.push_back({ps, ps->useUnscaledTime});
        ps->useUnscaledTime = true;
    }
}

void ParticleTimeUnscaler::OnDisable() {
    for (const Held& h : held)
        if (Engine::ParticleSystem* ps = h.system.get()) ps->useUnscaledTime = h.wasUnscaled;
    held.clear();
}

}  // namespace Plume
