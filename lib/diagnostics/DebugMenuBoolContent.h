#pragma once
#include <functional>
#include <string>

#include "engine/ui/Selectable.h"
#include "lib/diagnostics/DebugMenuContentBase.h"

namespace Zelk {

// A debug-menu row with a toggle bound to a bool of the game through a getter and a setter.
class DebugMenuBoolContent : public DebugMenuContentBase {
    ENGINE_TYPE(DebugMenuBoolContent, DebugMenuContentBase, "Zelk.DebugMenuBoolContent")

public:
    using GetParamDelegate = std::function<bool()>;
    using SetParamDelegate = std::function<void(bool)>;

    Engine::Ref<Engine::UI::Toggle> toggle;
    bool defaultValue = false;
    bool currentValue = false;
    SetParamDelegate setDelegate;

    using DebugMenuContentBase::Init;
    // The getter's value becomes the default and the toggle's state; toggle changes set the current
    // value, which is polled once per frame: each change sets the toggle and calls the setter.
    void Init(const std::string& labelText, GetParamDelegate getter, SetParamDelegate setter);
    void ResetValue() override;

    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Zelk
