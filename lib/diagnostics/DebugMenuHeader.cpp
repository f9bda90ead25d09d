/*
 * Shows a group's label and exposes its button's clicks; the menu subscribes to them and does the
 * folding.
 */
#include "lib/diagnostics/DebugMenuHeader.h"

#include "engine/core/Serialize.h"

namespace Zelk {

ENGINE_REGISTER_TYPE(DebugMenuHeader)

void DebugMenuHeader::Init(const std::string& labelText) {
    if (auto* l = label.get()) l->text = labelText;
}

Engine::Rx::Observable<Engine::Rx::Unit> DebugMenuHeader::OnClickAsObservable() const {
    auto* b = button.get();
    // An empty observable lets callers subscribe without checking for a button.
    return b ? b->OnClickAsObservable() : Engine::Rx::Observable<Engine::Rx::Unit>();
}

void DebugMenuHeader::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("label", label);
    ar.Field("button", button);
}

}  // namespace Zelk
