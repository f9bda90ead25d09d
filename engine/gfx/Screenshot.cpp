/*
 * Copies the render target into an SDL surface, saves it as a PNG and reads single pixels back
 * from surfaces. SavePng goes through Capture, drops the alpha, writes a temporary file and
 * renames it onto the target. A failing step logs its own error and ends the save, and the Surface
 * owners free their pixels on each return.
 */
#include "engine/gfx/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/gfx/Display.h"

namespace Engine::Gfx {

void Screenshot::SurfaceDeleter::operator()(SDL_Surface* s) const {
    SDL_FreeSurface(s);
}

Screenshot::Surface Screenshot::Capture(Display& display) {
    if (!display.IsOpen()) {
        Log::Error("Screenshot: the display is not open");
        return nullptr;
    }
    SDL_Renderer* r = display.SdlRenderer();
    const int w = display.RenderWidth(), h = display.RenderHeight();
    // RGBA32 means the bytes R, G, B, A in memory on either endianness. The read below must ask
    // for the same format, since it fills these pixels directly.
    Surface surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface) {
        Log::Errorf("Screenshot: cannot allocate {}x{}: {}", w, h, SDL_GetError());
        return nullptr;
    }
    // Reading is clipped to the viewport, so widen it to the whole target for the read.
    SDL_Rect viewport;
    SDL_RenderGetViewport(r, &viewport);
    SDL_RenderSetViewport(r, nullptr);
    SDL_Rect all{0, 0, w, h};
    int rc = SDL_RenderReadPixels(r, &all, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch);
    // Restored before rc is checked, so a failed read also leaves the viewport as it was.
    SDL_RenderSetViewport(r, &viewport);
    if (rc != 0) {
        Log::Errorf("Screenshot: cannot read the render target: {}", SDL_GetError());
        return nullptr;
    }
    return surface;
}

bool Screenshot::SavePng(Display& display, const std::string& path) {
    if (path.empty()) {
        Log::Error("Screenshot: no file name given");
        return false;
    }
    Surface rgba = Capture(display);
    if (!rgba) return false;
    // A screen has no transparency; whatever alpha the frame left is not part of the picture.
    Surface rgb(SDL_ConvertSurfaceFormat(rgba.get(), SDL_PIXELFORMAT_RGB24, 0));
    if (!rgb) {
        Log::Errorf("Screenshot: cannot convert the picture: {}", SDL_GetError());
        return false;
    }
    // Written beside the target and renamed, so a failed write never leaves a torn PNG behind.
    const std::string temp = path + ".tmp";
    if (IMG_SavePNG(rgb.get(), temp.c_str()) != 0) {
        Log::Errorf("Screenshot: cannot write '{}': {}", path, IMG_GetError());
        std::remove(temp.c_str());
        return false;
    }
    // An older picture at path stays untouched until this call.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        Log::Errorf("Screenshot: cannot write '{}': {}", path, std::strerror(errno));
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

Color32 Screenshot::PixelAt(const SDL_Surface* s, int x, int y) {
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return {0, 0, 0, 0};
    const int bpp = s->format->BytesPerPixel;
    // Rows may be padded, so y steps by pitch, not width: with 3 bytes per pixel and a pitch of
    // 12, pixel (2, 1) starts at 1 * 12 + 2 * 3 = 18.
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * bpp;
    uint32_t value = 0;
    switch (bpp) {
        case 1:
            value = *p;
            break;
        case 2:
            value = *reinterpret_cast<const uint16_t*>(p);
            break;
        case 3:
            // No integer type is three bytes wide, so the value is built by hand in the machine's
            // byte order, which the format's masks expect.
            value = SDL_BYTEORDER == SDL_BIG_ENDIAN ? (p[0] << 16 | p[1] << 8 | p[2])
                                                    : (p[0] | p[1] << 8 | p[2] << 16);
            break;
        default:
            std::memcpy(&value, p, 4);
            break;
    }
    Color32 c;
    // SDL gives alpha 255 for formats without an alpha channel, so an RGB picture reads as opaque.
    SDL_GetRGBA(value, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

}  // namespace Engine::Gfx
