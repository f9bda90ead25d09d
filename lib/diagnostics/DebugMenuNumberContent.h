#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/Selectable.h"
#include "lib/diagnostics/DebugMenuContentBase.h"

namespace Zelk {

// What the integer and float rows of the debug menu share: a slider and a text input bound to a
// number of the game through a getter and a setter. The slider's range always holds the value the
// row started with; typed values are clamped to that range, in the row's own type (the slider
// holds a float, which past 2^24 cannot hold every integer). The current value is polled once per
// frame, and its first value and each change go to the slider, the text and the setter.
template <typename T>
class DebugMenuNumberContent : public DebugMenuContentBase {
    ENGINE_TYPE(DebugMenuNumberContent<T>, DebugMenuContentBase, "Zelk.DebugMenuNumberContent")

public:
    using GetParamDelegate = std::function<T()>;
    using SetParamDelegate = std::function<void(T)>;

    Engine::Ref<Engine::UI::Slider> slider;
    Engine::Ref<Engine::UI::InputField> inputField;
    T defaultValue{};
    T currentValue{};
    SetParamDelegate setDelegate;

    using DebugMenuContentBase::Init;
    void Init(const std::string& labelText, GetParamDelegate getter, SetParamDelegate setter, T min, T max);
    void ResetValue() override;
    // The value as the text input shows it.
    virtual std::string Text(T value) const = 0;

    void Serialize(Engine::Archive& ar) override;

protected:
    // The typed text as a value; nullopt when it is not one.
    virtual std::optional<T> Parse(std::string_view text) const = 0;
    // The slider's value as this row's value.
    virtual T FromSlider(float value) const = 0;
    virtual bool WholeNumbers() const = 0;

private:
    void OnEndEdit(const std::string& text);
    // A value the slider reports as this row's value: the exact one the row last gave it when the
    // slider shows that (a float may not hold it), else the slider's own, within the range.
    T FromSliderExact(float value) const;
    // Shows `value` on the slider, remembering it exactly.
    void ShowOnSlider(T value);

    // The row's range in its own type.
    T rangeMin{};
    T rangeMax{};
    T shownOnSlider{};
};

// An integer row: whole-number slider, text written with "{0}".
class DebugMenuIntContent : public DebugMenuNumberContent<int> {
    ENGINE_TYPE(DebugMenuIntContent, DebugMenuNumberContent<int>, "Zelk.DebugMenuIntContent")

public:
    std::string Text(int value) const override;

protected:
    std::optional<int> Parse(std::string_view text) const override;
    int FromSlider(float value) const override;
    bool WholeNumbers() const override { return true; }
};

// A float row: text written with "{0:f4}" (four decimals).
class DebugMenuFloatContent : public DebugMenuNumberContent<float> {
    ENGINE_TYPE(DebugMenuFloatContent, DebugMenuNumberContent<float>, "Zelk.DebugMenuFloatContent")

public:
    std::string Text(float value) const override;

protected:
    std::optional<float> Parse(std::string_view text) const override;
    float FromSlider(float value) const override { return value; }
    bool WholeNumbers() const override { return false; }
};

}  // namespace Zelk
