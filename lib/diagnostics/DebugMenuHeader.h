#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace Zelk {

// A group's header row of the debug menu: its label, and a button that folds the group.
class DebugMenuHeader : public Engine::Behaviour {
    ENGINE_TYPE(DebugMenuHeader, Engine::Behaviour, "Zelk.DebugMenuHeader")

public:
    Engine::Ref<Engine::UI::Text> label;
    Engine::Ref<Engine::UI::Button> button;

    void Init(const std::string& labelText);
    // The button's clicks; never emits without a button.
    Engine::Rx::Observable<Engine::Rx::Unit> OnClickAsObservable() const;

    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Zelk
