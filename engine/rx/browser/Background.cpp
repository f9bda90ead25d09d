/*
 * Hands background work to the main-thread dispatcher; no thread is started here.
 */
#include "engine/rx/Background.h"

#include "engine/rx/MainThreadDispatcher.h"

namespace Engine::Rx {

void RunInBackground(std::function<void()> work) {
    MainThreadDispatcher::Post(std::move(work));
}

}  // namespace Engine::Rx
