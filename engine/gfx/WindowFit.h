#pragma once
#include <cstdint>

struct SDL_Window;

namespace Engine::Gfx {

// Where a display's window goes, by platform: on the desktop a window of the render size within a
// share of the desktop; in a page the canvas, which fills the viewport at the device's pixel ratio.
uint32_t WindowFlags();
void FitWindowToScreen(SDL_Window* window, int renderWidth, int renderHeight, float desktopFraction);

}  // namespace Engine::Gfx
