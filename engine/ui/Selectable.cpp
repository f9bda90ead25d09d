/*
 * Implements the pressable controls and the scroll view. Pointer events and direct calls end in
 * the same setters: toggle, slider and text field store the new value, redraw the pieces they
 * refer to and only then emit, so a subscriber reads state that is already current, and an
 * unchanged value emits nothing. Serialize fills the fields without redrawing; Start does the
 * first redraw. The scroll view shifts its content's anchored position, applies the layout and
 * measures screen rectangles again, in that order.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

ENGINE_REGISTER_TYPE(Selectable)
ENGINE_REGISTER_TYPE(Button)
ENGINE_REGISTER_TYPE(Toggle)
ENGINE_REGISTER_TYPE(Slider)
ENGINE_REGISTER_TYPE(InputField)
ENGINE_REGISTER_TYPE(ScrollRect)

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled();
}

void Selectable::Awake() {
    UIBehaviour::Awake();
    // A graphic assigned beforehand wins. With none on the object the reference stays null and
    // LateUpdate skips the tint.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnPointerDown(const PointerEventData&) {
    pressed = true;
}
void Selectable::OnPointerUp(const PointerEventData&) {
    pressed = false;
}

void Selectable::LateUpdate() {
    if (Graphic* g = targetGraphic.get()) {
        // Disabled wins over pressed. The tint is rewritten on each late update, so one set from
        // elsewhere does not last.
        g->tint = !interactable ? disabledColor : pressed ? pressedColor : Color::white();
    }
}

void Selectable::Serialize(Archive& ar) {
    UIBehaviour::Serialize(ar);
    ar.Field("interactable", interactable);
    ar.Field("targetGraphic", targetGraphic);
    ar.Field("pressedColor", pressedColor);
    ar.Field("disabledColor", disabledColor);
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    const long long frame = Time::frameCount();
    // lastAcceptedFrame is -1 until a click is accepted, so the first one is not measured against
    // it. With throttleFrames 30 and a click accepted at frame 100, clicks up to frame 130 are
    // dropped and frame 131 passes.
    if (throttleFrames > 0 && lastAcceptedFrame >= 0 && frame - lastAcceptedFrame <= throttleFrames)
        return false;
    // Stored before the emit, so on a throttled button a subscriber that calls Click again in the
    // same frame is turned away instead of recursing.
    lastAcceptedFrame = frame;
    Trace::Emit("buttonClicked", {{"name", gameObject()->name()}});
    onClick.OnNext();
    return true;
}

void Button::OnPointerClick(const PointerEventData&) {
    Click();
}

void Button::Serialize(Archive& ar) {
    Selectable::Serialize(ar);
    ar.Field("throttleFrames", throttleFrames);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    on = value;
    Refresh();
}

void Toggle::SetIsOn(bool value) {
    if (on == value) return;
    SetIsOnWithoutNotify(value);
    changed.OnNext(on);
}

void Toggle::Refresh() {
    // Switches the graphic's whole object, so the check mark needs an object of its own: on the
    // toggle's object, switching off would make the toggle itself inactive and deaf to clicks.
    if (Graphic* g = graphic.get()) g->gameObject()->SetActive(on);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) SetIsOn(!on);
}

void Toggle::Start() {
    Refresh();
}

void Toggle::Serialize(Archive& ar) {
    Selectable::Serialize(ar);
    ar.Field("graphic", graphic);
    ar.Field("isOn", on);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Holds for a reversed range too: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75. The
    // check above keeps an empty range from dividing by zero.
    return std::clamp((current - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValue(float v) {
    // std::clamp requires the lower bound first, and minValue may be the larger of the two.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass through the clamp and compare unequal to the current value, so it would be
    // stored and emitted. Infinities are ignored as well, not moved to an end of the range.
    if (!std::isfinite(v)) return;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == current) return;
    current = v;
    Refresh();
    changed.OnNext(current);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::SetFromScreen(Vector2 screen) {
    RectTransform* rt = rectTransform();
    if (!rt || !IsInteractable()) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screen, nullptr, local)) return;
    Rect r = rt->rect();
    const bool horizontalAxis = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    // The point and the corner are both relative to the pivot, so their difference is the distance
    // from the low edge. A 400 wide track with a centred pivot has r.x = -200, and local.x = 100
    // gives 300 / 400 = 0.75. A rectangle without extent gives 0.
    float t = horizontalAxis ? (r.width > 0 ? (local.x - r.x) / r.width : 0)
                             : (r.height > 0 ? (local.y - r.y) / r.height : 0);
    // Local x grows to the right and y upward, so these two directions count from the far edge. A
    // point outside the track leaves t beyond 0..1, which SetNormalizedValue clamps.
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    SetFromScreen(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
    SetFromScreen(e.position);
}

void Slider::Refresh() {
    float t = normalizedValue();
    const bool horizontalAxis = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const int axis = horizontalAxis ? 0 : 1;
    // Moves only the anchors along the slider's axis; the other axis and the size delta stay as
    // they were. At t = 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed, and the handle
    // sits at 0.25 or 0.75.
    if (RectTransform* fill = fillRect.get()) {
        Vector2 mn = fill->anchorMin, mx = fill->anchorMax;
        if (axis == 0) {
            mn.x = reversed ? 1 - t : 0;
            mx.x = reversed ? 1 : t;
        } else {
            mn.y = reversed ? 1 - t : 0;
            mx.y = reversed ? 1 : t;
        }
        fill->anchorMin = mn;
        fill->anchorMax = mx;
    }
    if (RectTransform* handle = handleRect.get()) {
        float at = reversed ? 1 - t : t;
        if (axis == 0)
            handle->anchorMin.x = handle->anchorMax.x = at;
        else
            handle->anchorMin.y = handle->anchorMax.y = at;
    }
}

void Slider::Start() {
    Refresh();
}

void Slider::Serialize(Archive& ar) {
    Selectable::Serialize(ar);
    int d = static_cast<int>(direction);
    ar.Field("direction", d);
    // A stored number outside 0..3 becomes the nearest direction, so the enum holds one of its
    // named values.
    direction = static_cast<Direction>(std::clamp(d, 0, 3));
    ar.Field("minValue", minValue);
    ar.Field("maxValue", maxValue);
    ar.Field("wholeNumbers", wholeNumbers);
    ar.Field("value", current);
    ar.Field("fillRect", fillRect);
    ar.Field("handleRect", handleRect);
}

namespace {
// Byte length of the UTF-8 sequence starting with `c`, 0 when it cannot start one.
int SequenceLength(unsigned char c) {
    // The high bits tell the length: 0xE3 is 1110 0011, hence 3. A continuation byte (10xxxxxx)
    // matches no test and gives 0.
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 0;
}

// The valid code points of `s`, and how many there are.
std::string ValidUtf8(const std::string& s, int& count) {
    std::string out;
    count = 0;
    for (size_t i = 0; i < s.size();) {
        int n = SequenceLength(static_cast<unsigned char>(s[i]));
        bool ok = n > 0 && i + n <= s.size();
        for (int k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        // Skips one byte rather than n, so text after a broken start survives: 0xE3 followed by
        // "ab" loses only 0xE3.
        if (!ok) {
            ++i;
            continue;
        }
        out.append(s, i, n);
        ++count;
        i += n;
    }
    return out;
}
}  // namespace

bool InputField::isFocused() const {
    return EventSystem::FocusedInputField() == this;
}

void InputField::SetText(const std::string& t) {
    int count = 0;
    std::string clean = ValidUtf8(t, count);
    if (characterLimit > 0 && count > characterLimit) {
        // Cut at the limit's code point.
        std::string cut;
        int n = 0;
        for (size_t i = 0; i < clean.size() && n < characterLimit; ++n) {
            int len = SequenceLength(static_cast<unsigned char>(clean[i]));
            cut.append(clean, i, len);
            i += len;
        }
        clean = cut;
    }
    if (clean == value) return;
    value = clean;
    Refresh();
    changed.OnNext(value);
}

void InputField::AppendText(const std::string& typed) {
    if (!IsInteractable()) return;
    // A character has to arrive whole, because a lead byte without its followers is dropped and
    // does not wait for the next call. In a full field the cut gives the old text again, so
    // nothing is emitted.
    SetText(value + typed);
}

void InputField::Backspace() {
    if (!IsInteractable() || value.empty()) return;
    // Steps back over continuation bytes to the start of the last character: in "ab" plus E3 81
    // 82, i goes from 4 to 2 and "ab" remains.
    size_t i = value.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) --i;
    std::string next = value.substr(0, i);
    value = next;
    Refresh();
    changed.OnNext(value);
}

void InputField::ActivateInputField() {
    if (IsInteractable()) EventSystem::SetFocusedInputField(this);
}

void InputField::DeactivateInputField() {
    if (!isFocused()) return;
    // Focus is released first, so a subscriber to endEdit sees the field unfocused and a nested
    // call stops at the check above.
    EventSystem::SetFocusedInputField(nullptr);
    endEdit.OnNext(value);
}

void InputField::OnPointerClick(const PointerEventData&) {
    ActivateInputField();
}

void InputField::Refresh() {
    if (Text* t = textComponent.get()) t->text = value;
    if (Graphic* p = placeholder.get()) p->gameObject()->SetActive(value.empty());
}

void InputField::Start() {
    Refresh();
}

void InputField::OnDisable() {
    DeactivateInputField();
}

void InputField::Serialize(Archive& ar) {
    Selectable::Serialize(ar);
    ar.Field("textComponent", textComponent);
    ar.Field("placeholder", placeholder);
    ar.Field("characterLimit", characterLimit);
    ar.Field("text", value);
}

Vector2 ScrollRect::normalizedPosition() const {
    RectTransform* c = content.get();
    RectTransform* v = viewport ? viewport.get() : rectTransform();
    if (!c || !v) return {0, 0};
    Rect cr = c->ScreenRect(), vr = v->ScreenRect();
    auto axis = [](float cMin, float cSize, float vMin, float vSize) {
        // The distance the content can travel: 900 in a view of 300 leaves 600, and a low edge 400
        // below the view's gives 0.67. Content that fits reports 0.
        float room = cSize - vSize;
        return room > 0 ? std::clamp((vMin - cMin) / room, 0.0f, 1.0f) : 0.0f;
    };
    return {axis(cr.x, cr.width, vr.x, vr.width), axis(cr.y, cr.height, vr.y, vr.height)};
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    RectTransform* c = content.get();
    RectTransform* v = viewport ? viewport.get() : rectTransform();
    if (!c || !v) return;
    Vector2 now = normalizedPosition();
    Rect cr = c->ScreenRect(), vr = v->ScreenRect();
    // Turns screen pixels into canvas units. The x scale serves both axes, and a zero scale counts
    // as 1 to keep the divisions finite.
    float scale = std::fabs(c->transform()->lossyScale().x);
    if (scale <= 0) scale = 1;
    // Showing a higher part means moving the content down, hence the subtraction.
    if (horizontal)
        c->anchoredPosition.x -=
            (std::clamp(p.x, 0.0f, 1.0f) - now.x) * std::max(0.0f, cr.width - vr.width) / scale;
    if (vertical)
        c->anchoredPosition.y -=
            (std::clamp(p.y, 0.0f, 1.0f) - now.y) * std::max(0.0f, cr.height - vr.height) / scale;
    // Has to precede the read below, since ScreenRect measures the Transform and not
    // anchoredPosition.
    c->ApplyLayout();
    changed.OnNext(normalizedPosition());
}

void ScrollRect::OnBeginDrag(const PointerEventData&) {
    if (RectTransform* c = content.get()) dragStartContent = c->anchoredPosition;
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    RectTransform* c = content.get();
    if (!c) return;
    float scale = std::fabs(c->transform()->lossyScale().x);
    if (scale <= 0) scale = 1;
    // Measured from the press and added to the position at drag start, so corrections made by
    // Clamp do not pile up over a drag.
    Vector2 moved{(e.position.x - e.pressPosition.x) / scale, (e.position.y - e.pressPosition.y) / scale};
    c->anchoredPosition = {dragStartContent.x + (horizontal ? moved.x : 0),
                           dragStartContent.y + (vertical ? moved.y : 0)};
    c->ApplyLayout();
    Clamp();
    changed.OnNext(normalizedPosition());
}

void ScrollRect::Clamp() {
    RectTransform* c = content.get();
    RectTransform* v = viewport ? viewport.get() : rectTransform();
    if (!c || !v) return;
    Rect cr = c->ScreenRect(), vr = v->ScreenRect();
    float scale = std::fabs(c->transform()->lossyScale().x);
    if (scale <= 0) scale = 1;
    auto fix = [](float cMin, float cSize, float vMin, float vSize) {
        // Content larger than the view covers it; smaller content stays at the view's low edge.
        if (cSize <= vSize) return vMin - cMin;
        // A low edge at 40 in a view starting at 0 moves by -40; on the next line, a high edge at
        // 250 in a view ending at 300 moves by +50.
        if (cMin > vMin) return vMin - cMin;
        if (cMin + cSize < vMin + vSize) return (vMin + vSize) - (cMin + cSize);
        return 0.0f;
    };
    c->anchoredPosition.x += fix(cr.x, cr.width, vr.x, vr.width) / scale;
    c->anchoredPosition.y += fix(cr.y, cr.height, vr.y, vr.height) / scale;
    c->ApplyLayout();
}

void ScrollRect::Serialize(Archive& ar) {
    UIBehaviour::Serialize(ar);
    ar.Field("content", content);
    ar.Field("viewport", viewport);
    ar.Field("horizontal", horizontal);
    ar.Field("vertical", vertical);
}

}  // namespace Engine::UI
