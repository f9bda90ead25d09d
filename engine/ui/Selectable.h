#pragma once
#include <string>

#include "engine/core/Object.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Subject.h"
#include "engine/rx/Unit.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

class RectTransform;

// A control that can be pressed: tints its target graphic while pressed or not interactable.
class Selectable : public UIBehaviour {
    ENGINE_TYPE(Selectable, UIBehaviour, "Engine.UI.Selectable")

public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // defaults to a graphic on the same object
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Interactable, enabled and active.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed; }

    bool HandlesClick() const override { return true; }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void Awake() override;
    void LateUpdate() override;
    void Serialize(Archive& ar) override;

private:
    bool pressed = false;
};

// Emits a click when a press is released over it. With throttleFrames > 0, a click that follows
// an accepted one within that many frames is dropped (and not traced); accepted clicks are traced
// as buttonClicked with the object's name.
class Button : public Selectable {
    ENGINE_TYPE(Button, Selectable, "Engine.UI.Button")

public:
    int throttleFrames = 0;

    Rx::Observable<Rx::Unit> OnClickAsObservable() const { return onClick.AsObservable(); }
    // What a tap would do: goes through the throttle. Returns whether the click was accepted.
    bool Click();
    void OnPointerClick(const PointerEventData&) override;
    void Serialize(Archive& ar) override;

private:
    Rx::Subject<Rx::Unit> onClick;
    long long lastAcceptedFrame = -1;
};

// An on/off switch: a click flips isOn; `graphic` (the check mark) is shown while on.
class Toggle : public Selectable {
    ENGINE_TYPE(Toggle, Selectable, "Engine.UI.Toggle")

public:
    Ref<Graphic> graphic;

    bool isOn() const { return on; }
    void SetIsOn(bool value);  // notifies when the value changes
    void SetIsOnWithoutNotify(bool value);
    Rx::Observable<bool> OnValueChangedAsObservable() const { return changed.AsObservable(); }
    void OnPointerClick(const PointerEventData&) override;
    void Start() override;
    void Serialize(Archive& ar) override;

private:
    void Refresh();
    bool on = false;
    Rx::Subject<bool> changed;
};

// A value between minValue and maxValue, set by pressing or dragging along the control; the fill
// rectangle spans up to the value and the handle sits at it.
class Slider : public Selectable {
    ENGINE_TYPE(Slider, Selectable, "Engine.UI.Slider")

public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    Direction direction = Direction::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    float value() const { return current; }
    // Clamped (and rounded with wholeNumbers); notifies when the value changes.
    void SetValue(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);
    Rx::Observable<float> OnValueChangedAsObservable() const { return changed.AsObservable(); }

    bool HandlesDrag() const override { return true; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void Start() override;
    void Serialize(Archive& ar) override;

private:
    void SetFromScreen(Vector2 screen);
    void Refresh();
    float current = 0;
    Rx::Subject<float> changed;
};

// A one-line text field: a click focuses it; the event system sends typed text and edit keys to
// the focused field.
class InputField : public Selectable {
    ENGINE_TYPE(InputField, Selectable, "Engine.UI.InputField")

public:
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;  // shown while the text is empty
    int characterLimit = 0;    // 0: none; counted in code points

    const std::string& text() const { return value; }
    void SetText(const std::string& t);
    bool isFocused() const;
    void ActivateInputField();
    void DeactivateInputField();  // ends the edit (onEndEdit)
    // Text typed while focused (UTF-8); invalid UTF-8 is dropped.
    void AppendText(const std::string& typed);
    void Backspace();
    Rx::Observable<std::string> OnValueChangedAsObservable() const { return changed.AsObservable(); }
    Rx::Observable<std::string> OnEndEditAsObservable() const { return endEdit.AsObservable(); }

    void OnPointerClick(const PointerEventData&) override;
    void Start() override;
    void OnDisable() override;
    void Serialize(Archive& ar) override;

private:
    void Refresh();
    std::string value;
    Rx::Subject<std::string> changed;
    Rx::Subject<std::string> endEdit;
};

// Moves its content rectangle inside the viewport by dragging, kept within bounds.
class ScrollRect : public UIBehaviour {
    ENGINE_TYPE(ScrollRect, UIBehaviour, "Engine.UI.ScrollRect")

public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // defaults to this object's rectangle
    bool horizontal = false;
    bool vertical = true;

    // 0..1 per axis: 0 shows the content's left/bottom edge, 1 its right/top edge.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    Rx::Observable<Vector2> OnValueChangedAsObservable() const { return changed.AsObservable(); }

    bool HandlesDrag() const override { return true; }
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void Serialize(Archive& ar) override;

private:
    void Clamp();
    Rx::Subject<Vector2> changed;
    Vector2 dragStartContent;
};

}  // namespace Engine::UI
