/*
 * Keeps the renderer's material on waking and pushes a growing offset to it while running; without
 * a renderer there is one warning and Update stays idle.
 */
#include "game/ui/UnlitUVScroll.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"

namespace Plume {

ENGINE_REGISTER_TYPE(UnlitUVScroll)

void UnlitUVScroll::Awake() {
    if (!renderer) renderer = gameObject()->GetComponent<Engine::RendererBase>();
    if (Engine::RendererBase* r = renderer.get())
        material = r->material();
    else
        Engine::Log::Warningf("UnlitUVScroll on '{}': no renderer to scroll", gameObject()->name());
}

void UnlitUVScroll::Update() {
    Engine::Material* m = material.get();
    if (!m) return;
    // The delta makes speed a rate per second: 0.5 over a 0.02 s frame adds 0.01.
    offset += speed * Engine::Time::deltaTime();
    m->SetVector(Engine::Material::OffsetProperty, offset);
}

void UnlitUVScroll::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("renderer", renderer);
    ar.Field("speed", speed);
}

}  // namespace Plume
