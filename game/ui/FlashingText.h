#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/rx/SerialDisposable.h"

namespace Plume {

// Pulses its object's scale between 1 and scaleMax, `time` seconds each way, for its whole life.
class FlashingText : public Engine::Behaviour {
    ENGINE_TYPE(FlashingText, Engine::Behaviour, "Plume.FlashingText")

public:
    float scaleMax = 1.2f;
    float time = 1;

    void Start() override;
    void Serialize(Engine::Archive& ar) override;

private:
    void Grow();
    void Shrink();
    void SetScale(float s);
    // The running half of the pulse; one holder for the component's life.
    std::shared_ptr<Engine::Rx::SerialDisposable> pulse = std::make_shared<Engine::Rx::SerialDisposable>();
};

}  // namespace Plume
