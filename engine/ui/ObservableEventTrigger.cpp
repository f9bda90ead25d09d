/*
 * Completes the press, release and click streams on destruction, so their subscribers are told.
 */
#include "engine/ui/ObservableEventTrigger.h"

namespace Engine::UI {

ENGINE_REGISTER_TYPE(ObservableEventTrigger)

void ObservableEventTrigger::OnDestroy() {
    down.OnCompleted();
    up.OnCompleted();
    click.OnCompleted();
}

}  // namespace Engine::UI
