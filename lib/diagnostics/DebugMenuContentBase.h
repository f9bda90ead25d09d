#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace Zelk {

// Base of the debug menu's rows: a label, and a value the reset button puts back.
class DebugMenuContentBase : public Engine::Behaviour {
    ENGINE_TYPE(DebugMenuContentBase, Engine::Behaviour, "Zelk.DebugMenuContentBase")

public:
    Engine::Ref<Engine::UI::Text> label;

    virtual void Init(const std::string& labelText);
    // Back to the value the row was created with; the base has none.
    virtual void ResetValue() {}

    // "group/label": names the row in the debugMenu trace. Set by the menu.
    std::string traceKey;

    void Serialize(Engine::Archive& ar) override;

protected:
    // Called with each value the row hands to its setter: all but the first (the value the row
    // started with) are traced as debugMenu "changed".
    void OnPushed(nlohmann::json value);

private:
    bool pushedOnce = false;
};

}  // namespace Zelk
