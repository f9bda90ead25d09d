#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "game/ui/BasePopup.h"

namespace Plume {

// Creates the message boxes under one holder that survives scene changes.
class PopupManager : public Engine::Behaviour {
    ENGINE_TYPE(PopupManager, Engine::Behaviour, "Plume.PopupManager")

public:
    // On first use builds the "PopupManager" resource and keeps it across scenes; null (logged)
    // when the resource is missing.
    static PopupManager* Instance();

    Engine::Ref<Engine::Transform> popupHolderTr;
    Engine::Ref<OkPopup> okPopupTemplate;
    Engine::Ref<YesNoPopup> yesNoPopupTemplate;

    // Each access creates another popup under the holder.
    OkPopup* GetOkPopup();
    YesNoPopup* GetYesNoPopup();
    // Destroys every open popup (at the end of the frame).
    void DeleteAll();

    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Plume
