#include "engine/gfx/WindowFit.h"

#include <SDL2/SDL.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

namespace Engine::Gfx {

// High DPI: the canvas has the device's pixels, not the page's.
uint32_t WindowFlags() {
    return SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
}

// The page lays the canvas over the whole viewport; the window takes that size (the target is
// letterboxed into it when their shapes differ).
void FitWindowToScreen(SDL_Window* window, int, int, float) {
    double w = 0, h = 0;
    if (emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w < 1 || h < 1)
        return;
    SDL_SetWindowSize(window, std::max(1, static_cast<int>(std::lround(w))),
                      std::max(1, static_cast<int>(std::lround(h))));
}

}  // namespace Engine::Gfx
