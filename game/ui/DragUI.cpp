/*
 * Turns a press on the element into a stream of finger movement. The pointer-down handler that
 * Initialize installs starts a tracking subscription, which sends frame-to-frame differences into
 * dragSubject until the single tap ends. Without Initialize, presses start nothing.
 */
#include "game/ui/DragUI.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/RxBinding.h"
#include "engine/rx/FrameStreams.h"
#include "engine/rx/SingleAssignmentDisposable.h"
#include "lib/foundation/core/InputManager.h"

namespace Plume {

ENGINE_REGISTER_TYPE(DragUI)

Engine::UI::ObservableEventTrigger* DragUI::Trigger() {
    if (!trigger) {
        trigger = gameObject()->GetComponent<Engine::UI::ObservableEventTrigger>();
        if (!trigger) trigger = gameObject()->AddComponent<Engine::UI::ObservableEventTrigger>();
    }
    return trigger.get();
}

void DragUI::Initialize() {
    if (initialized) return;
    initialized = true;
    Engine::Rx::AddTo(Trigger()->OnPointerDownAsObservable().Subscribe(
                          [this](const Engine::UI::PointerEventData& e) { Track(e.position); }),
                      this);
}

void DragUI::Track(Engine::Vector2 from) {
    auto previous = std::make_shared<Engine::Vector2>(from);
    auto tracking = std::make_shared<Engine::Rx::SingleAssignmentDisposable>();
    // The callback shares ownership of its own disposable, so it can end the subscription from
    // inside a later frame, after Track has returned.
    tracking->Set(Engine::Rx::EveryUpdate().Subscribe([this, previous, tracking](int64_t) {
        if (!Zelk::InputManager::IsSingleTap()) {
            tracking->Dispose();
            return;
        }
        const Engine::Vector2 now = Zelk::InputManager::SinglePosition();
        // Moving from (100, 50) to (103, 48) sends (3, -2); a finger held still sends (0, 0).
        dragSubject.OnNext(now - *previous);
        *previous = now;
    }));
    Engine::Rx::AddTo(tracking, this);
}

void DragUI::OnDestroy() {
    dragSubject.OnCompleted();
}

}  // namespace Plume
