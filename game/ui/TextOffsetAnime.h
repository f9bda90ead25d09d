#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace Plume {

// Makes the letters of the label on its object hop one after another: each frame letter i moves by
// `positionOffset` x max(0, sin(phase)), phase = |time x speed + cycleOffset x 2pi + cycle x i x 2pi|,
// and rests in the turns of the phase that are not a multiple of `cycleOffset` (when it is 1 or
// more). With the defaults each letter hops 50 units up and back and rests the next turn, 0.15 of a
// turn behind the letter before it. `time` starts again at 0 whenever the component is enabled.
class TextOffsetAnime : public Engine::Behaviour {
    ENGINE_TYPE(TextOffsetAnime, Engine::Behaviour, "Plume.TextOffsetAnime")

public:
    float speed = 8;
    Engine::Vector3 positionOffset{0, 50, 0};
    float cycle = -0.15f;
    int cycleOffset = 2;
    float time = 0;

    // The offset of letter `index` at `time` (exposed for tests and previews).
    Engine::Vector3 OffsetAt(float time, int index) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    Engine::Ref<Engine::UI::Text> text;
};

}  // namespace Plume
