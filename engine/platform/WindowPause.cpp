/*
 * Folds window events into two independent flags, minimized and focused. Restored or Shown clears
 * only the first, so a window without focus stays paused after it.
 */
#include "engine/platform/WindowPause.h"

namespace Engine {

bool WindowPause::Apply(Event event) {
    switch (event) {
        case Event::Minimized:
        case Event::Hidden:
            minimized = true;
            break;
        case Event::Restored:
        case Event::Shown:
            minimized = false;
            break;
        case Event::FocusLost:
            focused = false;
            break;
        case Event::FocusGained:
            focused = true;
            break;
    }
    return Paused();
}

}  // namespace Engine
