#pragma once
#include <functional>
#include <string>

#include "engine/ui/Selectable.h"
#include "lib/diagnostics/DebugMenuContentBase.h"

namespace Zelk {

// A debug-menu row that runs an action on every click of its button (no throttle).
class DebugMenuButtonContent : public DebugMenuContentBase {
    ENGINE_TYPE(DebugMenuButtonContent, DebugMenuContentBase, "Zelk.DebugMenuButtonContent")

public:
    Engine::Ref<Engine::UI::Button> button;

    using DebugMenuContentBase::Init;
    void Init(const std::string& labelText, std::function<void()> onClick);

    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Zelk
