/*
 * Shows stage progress: Initialize switches the object on and writes the two stage numbers, and
 * SetBarValue turns a current and a total value into the image's fill amount. Unset references are
 * skipped, so a layout may leave out a label or the bar.
 */
#include "game/ui/ProgressUI.h"

#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"

namespace Plume {

ENGINE_REGISTER_TYPE(ProgressUI)

void ProgressUI::Initialize(int stageID) {
    gameObject()->SetActive(true);
    if (auto* t = currentStageText.get()) t->text = std::to_string(stageID);
    if (auto* t = nextStageText.get()) t->text = std::to_string(stageID + 1);
}

void ProgressUI::SetBarValue(int currentValue, int allValue) {
    // Converts before dividing; as whole numbers 3 / 10 would be 0.
    SetBarValue(static_cast<float>(currentValue), static_cast<float>(allValue));
}

void ProgressUI::SetBarValue(float currentValue, float allValue) {
    // With barRange 0.9, no progress fills 0.1, 3 of 10 fills 0.1 + 0.27 = 0.37, and 10 of 10
    // fills 1.
    float fill = 1 - barRange + (currentValue / allValue) * barRange;
    // A zero total would give no number: keep the bar as it is rather than draw garbage.
    if (!std::isfinite(fill)) {
        Engine::Log::Warningf("ProgressUI: bar value {}/{} is not a number; bar left unchanged", currentValue,
                              allValue);
        return;
    }
    if (auto* bar = barImage.get()) bar->fillAmount = fill;
}

void ProgressUI::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("barImage", barImage);
    ar.Field("currentStageText", currentStageText);
    ar.Field("nextStageText", nextStageText);
    ar.Field("barRange", barRange);
}

}  // namespace Plume
