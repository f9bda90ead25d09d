/*
 * Ties an int or float to a slider and a text field, both optional. Either input only changes
 * currentValue; a poll notices the change, refreshes both controls, calls the setter and traces
 * the value. The template holds this shared flow, while the int and float classes supply the
 * parsing, formatting and slider conversion.
 */
#include "lib/diagnostics/DebugMenuNumberContent.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/base/NumberText.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/rx/FrameStreams.h"
#include "engine/ui/UiStreams.h"
#include "lib/foundation/core/StringFormat.h"

namespace Zelk {

ENGINE_REGISTER_TYPE(DebugMenuIntContent)
ENGINE_REGISTER_TYPE(DebugMenuFloatContent)

namespace {
std::string_view Trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A leading '+' is allowed, as typed numbers often have one; from_chars does not take it.
std::string_view WithoutPlus(std::string_view s) {
    // "+5" becomes "5". "+-5" and a lone "+" are left as they are, so parsing rejects them.
    return s.size() > 1 && s[0] == '+' && s[1] != '-' ? s.substr(1) : s;
}
}  // namespace

template <typename T>
void DebugMenuNumberContent<T>::Init(const std::string& labelText, GetParamDelegate getter,
                                     SetParamDelegate setter, T min, T max) {
    DebugMenuContentBase::Init(labelText);
    setDelegate = std::move(setter);
    const T v = getter ? getter() : T{};
    defaultValue = currentValue = v;
    // The range always includes the value the row starts with; ends given the wrong way round
    // still clamp between them.
    const T low = std::min(v, min), high = std::max(v, max);
    rangeMin = std::min(low, high);
    rangeMax = std::max(low, high);
    if (Engine::UI::Slider* s = slider.get()) {
        s->minValue = static_cast<float>(low);
        s->maxValue = static_cast<float>(high);
        s->wholeNumbers = WholeNumbers();
        // Runs before the subscription so that shownOnSlider already holds the start value when
        // slider events arrive.
        ShowOnSlider(v);
        Engine::Rx::AddTo(Engine::UI::SliderValueAsObservable(s).Subscribe(
                              [this](float value) { currentValue = FromSliderExact(value); }),
                          this);
    }
    if (Engine::UI::InputField* field = inputField.get()) {
        Engine::Rx::AddTo(
            field->OnEndEditAsObservable().Subscribe([this](const std::string& text) { OnEndEdit(text); }),
            this);
    }
    Engine::Ref<DebugMenuNumberContent<T>> self(this);
    auto poll = Engine::Rx::ObserveEveryValueChanged([self] { return self->currentValue; },
                                                     [self] { return bool(self); });
    Engine::Rx::AddTo(poll.Subscribe([this](T value) {
        ShowOnSlider(value);
        if (auto* field = inputField.get()) field->SetText(Text(value));
        if (setDelegate) setDelegate(value);
        OnPushed(value);
    }),
                      this);
}

template <typename T>
void DebugMenuNumberContent<T>::OnEndEdit(const std::string& text) {
    // Text that does not parse is replaced by the current value, and the setter is not called.
    std::optional<T> typed = Parse(Trimmed(text));
    if (!typed) {
        if (auto* field = inputField.get()) field->SetText(Text(currentValue));
        return;
    }
    // Clamped here, in the row's type, so the setter never sees a value outside the range.
    if (slider.get()) *typed = std::clamp(*typed, rangeMin, rangeMax);
    currentValue = *typed;
    // A value that equals the current one is not pushed again: show it as written.
    if (auto* field = inputField.get()) field->SetText(Text(currentValue));
}

template <typename T>
void DebugMenuNumberContent<T>::ResetValue() {
    // Direct, so the value is restored without waiting for the next poll.
    if (setDelegate) setDelegate(defaultValue);
    ShowOnSlider(defaultValue);
}

template <typename T>
T DebugMenuNumberContent<T>::FromSliderExact(float value) const {
    // A float cannot hold every int: 16777217 is shown as 16777216. When the slider reports that
    // number back, the exact value is returned, so showing a value does not alter it.
    if (value == static_cast<float>(shownOnSlider)) return shownOnSlider;
    return std::clamp(FromSlider(value), rangeMin, rangeMax);
}

template <typename T>
void DebugMenuNumberContent<T>::ShowOnSlider(T value) {
    // Stored before SetValue, because a change event raised by that call is compared with it.
    shownOnSlider = value;
    if (auto* s = slider.get()) s->SetValue(static_cast<float>(value));
}

template <typename T>
void DebugMenuNumberContent<T>::Serialize(Engine::Archive& ar) {
    DebugMenuContentBase::Serialize(ar);
    ar.Field("slider", slider);
    ar.Field("inputField", inputField);
}

// The template bodies are in this source file, so each number type used elsewhere needs an
// instantiation here.
template class DebugMenuNumberContent<int>;
template class DebugMenuNumberContent<float>;

std::string DebugMenuIntContent::Text(int value) const {
    return StringFormat("{0}", value);
}

std::optional<int> DebugMenuIntContent::Parse(std::string_view text) const {
    text = WithoutPlus(text);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12abc" stops at "a" and is rejected, as is "3000000000",
    // which overflows int.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Casting a float outside int's range is undefined, so both ends are cut off first. The negated
// tests also catch NaN, which gives the minimum. In between, 7.9 becomes 7 and -7.9 becomes -7.
int DebugMenuIntContent::FromSlider(float value) const {
    // Truncated, as a cast of the slider's value is; the slider keeps whole numbers anyway.
    if (!(value > static_cast<float>(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(value < static_cast<float>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

std::string DebugMenuFloatContent::Text(float value) const {
    // The field shows a rounded text, while currentValue keeps the full float.
    return StringFormat("{0:f4}", value);
}

std::optional<float> DebugMenuFloatContent::Parse(std::string_view text) const {
    text = WithoutPlus(text);
    auto value = Engine::FloatFromCharsF(text);
    // "nan" and "inf" parse, but no slider can hold them.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace Zelk
