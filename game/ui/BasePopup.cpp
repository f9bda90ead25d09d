/*
 * Takes message boxes from opening to closing: the close button, a yes answer or a call from code
 * ends in Hide, which traces the close, runs ClosedEvent and destroys the object. The `hidden`
 * flag keeps the close from being traced twice, also when the object is destroyed without Hide.
 * Init fills in the texts and, for a yes/no box, wires the answer.
 */
#include "game/ui/BasePopup.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"
#include "engine/ui/UiStreams.h"

namespace Plume {

ENGINE_REGISTER_TYPE(BasePopup)
ENGINE_REGISTER_TYPE(OkPopup)
ENGINE_REGISTER_TYPE(YesNoPopup)

void BasePopup::Awake() {
    auto* b = closeButton.get();
    if (!b) return;
    b->throttleFrames = Engine::UI::ClickThrottleFrames;
    // The first click passes and those in the next few frames are dropped, so a quick double tap
    // counts once.
    Engine::Rx::AddTo(b->OnClickAsObservable()
                          .ThrottleFirstFrame(Engine::UI::ClickThrottleFrames)
                          .Subscribe([this](Engine::Rx::Unit) { Hide(); }),
                      this);
}

void BasePopup::Start() {
    Engine::Trace::Emit("popupOpened", {{"kind", Kind()}});
}

void BasePopup::Hide() {
    // The object goes at the end of the frame; a second hide before then must not run the event again.
    if (hidden) return;
    // Set before the callback, so a ClosedEvent that calls Hide again returns at once.
    hidden = true;
    Engine::Trace::Emit("popupClosed", {{"kind", Kind()}});
    if (ClosedEvent) {
        // The copy keeps the callable alive while it runs, even if the handler replaces or clears
        // ClosedEvent.
        auto closed = ClosedEvent;
        closed();
    }
    Engine::Object::Destroy(gameObject());
}

void BasePopup::OnDestroy() {
    // Closed without Hide (DeleteAll, a scene change): still a close for the trace.
    if (!hidden) Engine::Trace::Emit("popupClosed", {{"kind", Kind()}});
    hidden = true;
    // A popup destroyed without Hide never runs its ClosedEvent; clearing it also drops what the
    // callback captured.
    ClosedEvent = nullptr;
}

void BasePopup::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("closeButton", closeButton);
}

void OkPopup::Init(const std::string& message) {
    if (auto* t = messageText.get()) t->text = message;
}

void OkPopup::Serialize(Engine::Archive& ar) {
    BasePopup::Serialize(ar);
    ar.Field("messageText", messageText);
}

void YesNoPopup::Init(const std::string& message, std::function<void()> onYesButtonClicked) {
    // Done before the wiring check, so a repeated Init still changes the message while the first
    // callback stays.
    if (auto* t = messageText.get()) t->text = message;
    auto* yes = yesButton.get();
    if (!yes) return;
    if (yesWired) {
        Engine::Log::Warning("YesNoPopup: Init called again; the first yes answer stays wired");
        return;
    }
    yesWired = true;
    yes->throttleFrames = Engine::UI::ClickThrottleFrames;
    Engine::Rx::AddTo(yes->OnClickAsObservable()
                          .ThrottleFirstFrame(Engine::UI::ClickThrottleFrames)
                          .Subscribe([this, onYes = std::move(onYesButtonClicked)](Engine::Rx::Unit) {
                              // ClosedEvent therefore runs before the yes callback.
                              Hide();
                              // Without a yes callback the answer simply closes the popup.
                              if (onYes) onYes();
                          }),
                      this);
}

void YesNoPopup::Init(const std::string& message, const std::string& yesButtonString,
                      const std::string& noButtonString, std::function<void()> onYesButtonClicked) {
    Init(message, std::move(onYesButtonClicked));
    if (auto* t = yesButtonText.get()) t->text = yesButtonString;
    if (auto* t = noButtonText.get()) t->text = noButtonString;
}

void YesNoPopup::Serialize(Engine::Archive& ar) {
    BasePopup::Serialize(ar);
    ar.Field("messageText", messageText);
    ar.Field("yesButton", yesButton);
    ar.Field("yesButtonText", yesButtonText);
    ar.Field("noButtonText", noButtonText);
}

}  // namespace Plume
