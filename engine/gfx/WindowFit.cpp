/*
 * Picks the desktop window's flags, then fits it to a share of its display, keeping the render
 * size's shape and never enlarging it.
 */
#include "engine/gfx/WindowFit.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace Engine::Gfx {

uint32_t WindowFlags() {
    return SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
}

// The render size, shrunk to the share of the desktop's usable area, centred.
void FitWindowToScreen(SDL_Window* window, int renderWidth, int renderHeight, float desktopFraction) {
    SDL_Rect area{0, 0, renderWidth, renderHeight};
    int index = std::max(0, SDL_GetWindowDisplayIndex(window));
    // Without usable bounds the whole desktop counts, and without that the render size itself.
    if (SDL_GetDisplayUsableBounds(index, &area) != 0) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(index, &mode) == 0) area = {0, 0, mode.w, mode.h};
    }
    // 1920x1080 with fraction 0.9 on a usable 1600x900 gives 0.75, so 1440x810.
    float scale =
        std::min({1.0f, desktopFraction * area.w / renderWidth, desktopFraction * area.h / renderHeight});
    int w = std::max(1, int(std::lround(renderWidth * scale)));
    int h = std::max(1, int(std::lround(renderHeight * scale)));
    SDL_SetWindowSize(window, w, h);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(index),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(index));
}

}  // namespace Engine::Gfx
