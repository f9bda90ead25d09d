#pragma once
#include <functional>

namespace Engine::Rx {

// Runs `work` away from the caller: on a detached thread of its own where the platform has
// threads, at the next MainThreadDispatcher::Drain in a page (one thread only). Either way never
// inside this call; `work` answers the main thread through MainThreadDispatcher::Post.
void RunInBackground(std::function<void()> work);

}  // namespace Engine::Rx
