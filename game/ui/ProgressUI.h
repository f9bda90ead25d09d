#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace Plume {

// A stage progress bar with the current and next stage numbers.
class ProgressUI : public Engine::Behaviour {
    ENGINE_TYPE(ProgressUI, Engine::Behaviour, "Plume.ProgressUI")

public:
    Engine::Ref<Engine::UI::Image> barImage;
    Engine::Ref<Engine::UI::Text> currentStageText;
    Engine::Ref<Engine::UI::Text> nextStageText;
    // Share of the bar that progress fills; the rest is always filled.
    float barRange = 0.9f;

    void Initialize(int stageID);
    void SetBarValue(int currentValue, int allValue);
    void SetBarValue(float currentValue, float allValue);

    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Plume
