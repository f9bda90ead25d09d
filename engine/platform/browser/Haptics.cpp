#include "engine/platform/Haptics.h"

#include <emscripten/emscripten.h>

namespace Engine {

// Browsers without the vibration call (or that refuse it before a touch) just return.
EM_JS(void, plume_vibrate, (int ms), {
    if (navigator.vibrate) try {
            navigator.vibrate(ms);
        } catch (e) {
        }
});

void Haptics::Vibrate(int milliseconds) {
    if (milliseconds > 0) plume_vibrate(milliseconds);
}

}  // namespace Engine
