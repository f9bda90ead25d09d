/*
 * Moves the work into a detached thread; an exception escaping it would end the program.
 */
#include "engine/rx/Background.h"

#include <thread>

namespace Engine::Rx {

void RunInBackground(std::function<void()> work) {
    std::thread(std::move(work)).detach();
}

}  // namespace Engine::Rx
