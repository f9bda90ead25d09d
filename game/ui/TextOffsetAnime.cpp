/*
 * Moves the visible letters of a label up and down in a wave. Awake finds the label, Update places
 * the letters for the current time and then advances it, and disabling clears the offsets so the
 * text does not stay displaced.
 */
#include "game/ui/TextOffsetAnime.h"

#include <cmath>

#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"

namespace Plume {

ENGINE_REGISTER_TYPE(TextOffsetAnime)

namespace {
constexpr float TwoPi = 2 * Engine::Mathf::PI;
}

void TextOffsetAnime::Awake() {
    text = gameObject()->GetComponent<Engine::UI::Text>();
}

void TextOffsetAnime::OnEnable() {
    time = 0;
}

void TextOffsetAnime::OnDisable() {
    if (Engine::UI::Text* t = text.get()) t->ClearCharacterOffsets();
}

Engine::Vector3 TextOffsetAnime::OffsetAt(float at, int index) const {
    const float phase = std::fabs(at * speed + cycleOffset * TwoPi + cycle * index * TwoPi);
    // The first test also guards the modulo against zero. With the defaults at time 0, letter 0 is
    // at turn 2 and moves; letter 1 is at turn 1.85, whose whole part 1 is odd, so it rests.
    if (cycleOffset >= 1 && static_cast<long long>(phase / TwoPi) % cycleOffset != 0) return {};
    const float s = std::max(0.0f, std::sin(std::fmod(phase, TwoPi)));
    return positionOffset * s;
}

void TextOffsetAnime::Update() {
    Engine::UI::Text* t = text.get();
    if (!t) return;
    // The letter count and visibility read below must belong to the current text.
    t->ForceMeshUpdate();
    const int n = t->characterCount();
    for (int i = 0; i < n; ++i) {
        if (!t->IsCharacterVisible(i)) continue;
        const Engine::Vector3 o = OffsetAt(time, i);
        t->SetCharacterOffset(i, {o.x, o.y});
    }
    time += Engine::Time::deltaTime();
}

void TextOffsetAnime::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("speed", speed);
    ar.Field("positionOffset", positionOffset);
    ar.Field("cycle", cycle);
    ar.Field("cycleOffset", cycleOffset);
}

}  // namespace Plume
