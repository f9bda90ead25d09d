#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace Plume {

// Base of the modal message boxes: a close button that hides the popup.
class BasePopup : public Engine::Behaviour {
    ENGINE_TYPE(BasePopup, Engine::Behaviour, "Plume.BasePopup")

public:
    Engine::Ref<Engine::UI::Button> closeButton;
    // Runs when the popup hides; cleared when it is destroyed.
    std::function<void()> ClosedEvent;

    // Runs ClosedEvent, then destroys the popup's object.
    void Hide();
    // "ok" or "yesno", for the trace.
    virtual const char* Kind() const { return "ok"; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

private:
    bool hidden = false;
};

// A message with an OK button (the close button).
class OkPopup : public BasePopup {
    ENGINE_TYPE(OkPopup, BasePopup, "Plume.OkPopup")

public:
    Engine::Ref<Engine::UI::Text> messageText;

    void Init(const std::string& message);
    void Serialize(Engine::Archive& ar) override;
};

// A question with yes and no; the close button is the no answer.
class YesNoPopup : public BasePopup {
    ENGINE_TYPE(YesNoPopup, BasePopup, "Plume.YesNoPopup")

public:
    Engine::Ref<Engine::UI::Text> messageText;
    Engine::Ref<Engine::UI::Button> yesButton;
    Engine::Ref<Engine::UI::Text> yesButtonText;
    Engine::Ref<Engine::UI::Text> noButtonText;

    const char* Kind() const override { return "yesno"; }
    void Init(const std::string& message, std::function<void()> onYesButtonClicked);
    void Init(const std::string& message, const std::string& yesButtonString,
              const std::string& noButtonString, std::function<void()> onYesButtonClicked);
    void Serialize(Engine::Archive& ar) override;

private:
    bool yesWired = false;
};

}  // namespace Plume
