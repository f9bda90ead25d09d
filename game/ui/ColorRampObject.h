#pragma once
#include "engine/base/Gradient.h"
#include "engine/core/ScriptableObject.h"
#include "engine/render/Texture2D.h"

namespace Plume {

// A stored colour ramp: bakes `_gradient` (black at 0 to white at 1 unless set), shifted in hue,
// saturation and value and raised to `_gamma`, into the columns of a texture. Data asset
// ("Plume.ColorRampObject"); the texture is a stored field too (a picture asset of the project),
// or given at run time through Initialize.
class ColorRampObject : public Engine::ScriptableObject {
    ENGINE_TYPE(ColorRampObject, Engine::ScriptableObject, "Plume.ColorRampObject")

public:
    ColorRampObject();

    void Initialize(Engine::Texture2D* texture) { _texture = texture; }
    Engine::Texture2D* Texture() const { return _texture.get(); }
    const Engine::Gradient& Gradient() const { return _gradient; }
    void SetGradient(Engine::Gradient gradient) { _gradient = std::move(gradient); }

    // Does nothing without a texture. Column x takes the gradient at x / (width - 1) (at 0 for a
    // texture one pixel wide), or at 1 minus that when reversed: hue + _hueShift (wrapping round),
    // saturation and value + their shifts (clamped to 0..1), red, green and blue to the power
    // _gamma, the gradient's alpha. Every row of the column gets it; then the texture is applied.
    void ApplyGradient();

    void Serialize(Engine::Archive& ar) override;

    Engine::Gradient _gradient;
    bool _reverseGradient = false;
    float _hueShift = 0;
    float _saturateShift = 0;
    float _valueShift = 0;
    float _gamma = 1;

private:
    Engine::Ref<Engine::Texture2D> _texture;
};

}  // namespace Plume
