/*
 * Connects a row's button to the action given at creation.
 */
#include "lib/diagnostics/DebugMenuButtonContent.h"

#include "engine/core/RxBinding.h"
#include "engine/core/Serialize.h"

namespace Zelk {

ENGINE_REGISTER_TYPE(DebugMenuButtonContent)

void DebugMenuButtonContent::Init(const std::string& labelText, std::function<void()> onClick) {
    DebugMenuContentBase::Init(labelText);
    auto* b = button.get();
    // An empty std::function throws when called, so without an action or a button nothing is
    // subscribed.
    if (!b || !onClick) return;
    Engine::Rx::AddTo(
        b->OnClickAsObservable().Subscribe([onClick = std::move(onClick)](Engine::Rx::Unit) { onClick(); }),
        this);
}

void DebugMenuButtonContent::Serialize(Engine::Archive& ar) {
    DebugMenuContentBase::Serialize(ar);
    ar.Field("button", button);
}

}  // namespace Zelk
