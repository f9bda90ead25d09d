#pragma once
#include <memory>
#include <string>

#include "engine/gfx/Color32.h"

struct SDL_Surface;

namespace Engine::Gfx {

class Display;

// Pictures of the render target at exactly the render size, in windows and headless. Main thread.
class Screenshot {
public:
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const;
    };
    using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

    // What has been drawn so far this frame (or the last frame after Present), as RGBA32.
    // Null, with a logged error, when the display is closed or reading fails.
    static Surface Capture(Display& display);
    // Writes an opaque PNG; the file appears whole or not at all. False with a logged error.
    static bool SavePng(Display& display, const std::string& path);
    // The pixel at (x, y) of a surface of any format; transparent black outside it.
    static Color32 PixelAt(const SDL_Surface* surface, int x, int y);
};

}  // namespace Engine::Gfx
