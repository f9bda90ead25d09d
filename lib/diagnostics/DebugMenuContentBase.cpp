/*
 * Holds what the row kinds share: the label text and the tracing of pushed values. The trace reads
 * traceKey, so that must be set before a second value is pushed.
 */
#include "lib/diagnostics/DebugMenuContentBase.h"

#include "engine/base/Trace.h"
#include "engine/core/Serialize.h"

namespace Zelk {

ENGINE_REGISTER_TYPE(DebugMenuContentBase)

void DebugMenuContentBase::Init(const std::string& labelText) {
    if (auto* l = label.get()) l->text = labelText;
}

void DebugMenuContentBase::OnPushed(nlohmann::json value) {
    if (pushedOnce)
        Engine::Trace::Emit("debugMenu",
                            {{"what", "changed"}, {"key", traceKey}, {"value", std::move(value)}});
    pushedOnce = true;
}

void DebugMenuContentBase::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("label", label);
}

}  // namespace Zelk
