/*
 * Opens an SDL output, a window or a headless surface, and keeps a texture of the render size as
 * the target that frames are drawn into. Open builds the parts in order, and its failures go
 * through Fail, which closes whatever exists so far. Outside Present the texture stays bound as
 * the render target; Present unbinds it, scales it into the window and binds it again. Present and
 * PresentRect share Letterbox, and WindowToRender inverts PresentRect, so window positions line up
 * with the picture shown.
 */
#include "engine/gfx/Display.h"

#include "engine/gfx/WindowFit.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace Engine::Gfx {
namespace {

// The largest rectangle of the target's aspect centred in an area of `outW` x `outH`.
Rect Letterbox(float outW, float outH, int renderW, int renderH) {
    if (renderW <= 0 || renderH <= 0 || outW <= 0 || outH <= 0) return {0, 0, outW, outH};
    // The tighter axis decides: 320x180 in 800x600 scales by min(2.5, 3.33) = 2.5, giving 800x450
    // with bars of 75 above and below.
    float scale = std::min(outW / renderW, outH / renderH);
    float w = renderW * scale, h = renderH * scale;
    return {(outW - w) / 2, (outH - h) / 2, w, h};
}

}  // namespace

Display::~Display() {
    Close();
}

// The message is taken by value, so Open can pass `error` itself. Close leaves `error` alone, and
// the text is still there after the failure.
bool Display::Fail(std::string message) {
    error = std::move(message);
    Close();
    return false;
}

bool Display::Open(const DisplaySettings& settings) {
    Close();
    error.clear();
    headless = settings.headless;
    desktopFraction = std::clamp(settings.desktopFraction, 0.1f, 1.0f);
    const int w = settings.renderWidth, h = settings.renderHeight;
    if (w < 1 || h < 1 || w > MaxRenderSize || h > MaxRenderSize) {
        return Fail(fmt::format("render size {}x{} is outside 1..{}", w, h, MaxRenderSize));
    }

    if (headless) {
        // The software renderer draws into a surface; the real target is a texture of the render
        // size, so that resizing it keeps every other texture valid. No video subsystem is needed.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return Fail(fmt::format("cannot create the headless surface: {}", SDL_GetError()));
        sdlRenderer = SDL_CreateSoftwareRenderer(surface);
        if (!sdlRenderer) return Fail(fmt::format("cannot create the software renderer: {}", SDL_GetError()));
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return Fail(fmt::format("cannot open a window: no display available ({})", SDL_GetError()));
        }
        // Set at once, so that a failure further down makes Close give the subsystem back.
        videoStarted = true;
        // With no display SDL quietly falls back to a driver that shows nothing; a window nobody
        // can see is only right when that driver was asked for (tests use "dummy").
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        const bool invisible =
            driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
        // A substring search, because the hint may list several drivers separated by commas.
        if (invisible && !(requested && SDL_strcasestr(requested, driver))) {
            return Fail(
                fmt::format("cannot open a window: no display available (only SDL's '{}' driver)", driver));
        }
        // FitWindow reads these sizes, and MakeTarget sets them only later.
        renderWidth = w;
        renderHeight = h;
        window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                  h, WindowFlags());
        if (!window) return Fail(fmt::format("cannot open a window: {}", SDL_GetError()));
        FitWindow();
        sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        // Drivers without acceleration (dummy, some remote X servers) still have the software one.
        if (!sdlRenderer) {
            sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        }
        if (!sdlRenderer)
            return Fail(fmt::format("cannot create a renderer for the window: {}", SDL_GetError()));
    }
    if (!MakeTarget(w, h)) return Fail(error);
    renderer = std::make_unique<Renderer>(sdlRenderer, settings.renderer);
    return true;
}

// Tears down in reverse order of creation: textures before their renderer, the renderer before its
// window or surface, the video subsystem last. Each pointer is nulled, so closing twice, as the
// destructor does after a failed Open, does nothing more.
void Display::Close() {
    renderer.reset();  // first: its textures belong to sdlRenderer
    if (target) SDL_DestroyTexture(target);
    target = nullptr;
    if (sdlRenderer) SDL_DestroyRenderer(sdlRenderer);
    sdlRenderer = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (surface) SDL_FreeSurface(surface);
    surface = nullptr;
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
    renderWidth = renderHeight = 0;
}

// Makes and binds the new texture before the old one is destroyed. On failure the old target is
// bound again and the render size is unchanged, so a failed resize leaves the display usable.
bool Display::MakeTarget(int width, int height) {
    SDL_RendererInfo info{};
    // A limit of 0 counts as unknown; then, or if the query fails, creating the texture decides.
    if (SDL_GetRendererInfo(sdlRenderer, &info) == 0 &&
        ((info.max_texture_width > 0 && width > info.max_texture_width) ||
         (info.max_texture_height > 0 && height > info.max_texture_height))) {
        error = fmt::format("render size {}x{} exceeds the renderer's limit {}x{}", width, height,
                            info.max_texture_width, info.max_texture_height);
        return false;
    }
    SDL_Texture* made =
        SDL_CreateTexture(sdlRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!made || SDL_SetRenderTarget(sdlRenderer, made) != 0) {
        // The SDL error is read before the cleanup calls, which could overwrite it.
        error = fmt::format("cannot create a {}x{} render target: {}", width, height, SDL_GetError());
        if (made) SDL_DestroyTexture(made);
        if (target) SDL_SetRenderTarget(sdlRenderer, target);
        return false;
    }
    // Shown as is: what the frame left in alpha must not blend with the window's bars.
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(made, SDL_ScaleModeLinear);
    if (target) SDL_DestroyTexture(target);
    target = made;
    renderWidth = width;
    renderHeight = height;
    // A new target texture has undefined contents, so it starts as opaque black.
    SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer);
    return true;
}

// Unlike Open, a failure here closes nothing: the reason goes to `error` and the previous target
// stays in use.
bool Display::SetRenderSize(int width, int height) {
    if (!IsOpen()) {
        error = "the display is not open";
        return false;
    }
    if (width < 1 || height < 1 || width > MaxRenderSize || height > MaxRenderSize) {
        error = fmt::format("render size {}x{} is outside 1..{}", width, height, MaxRenderSize);
        return false;
    }
    // Returning early also keeps what is already drawn in the target.
    if (width == renderWidth && height == renderHeight) return true;
    if (!MakeTarget(width, height)) return false;
    FitWindow();
    return true;
}

void Display::FitWindow() {
    if (window) FitWindowToScreen(window, renderWidth, renderHeight, desktopFraction);
}

void Display::PollEvents(const std::function<void(const SDL_Event&)>& handler) {
    if (!window) return;
    SDL_Event event;
    // Drains the whole queue; without a handler the events are still taken out and dropped.
    while (SDL_PollEvent(&event)) {
        if (handler) handler(event);
    }
}

Rect Display::PresentRect() const {
    if (!window) return {0, 0, float(renderWidth), float(renderHeight)};
    int w = 0, h = 0;
    // Measured in window coordinates, while Present measures the renderer's output in pixels; on a
    // high-DPI screen the two can differ.
    SDL_GetWindowSize(window, &w, &h);
    return Letterbox(float(w), float(h), renderWidth, renderHeight);
}

Vector2 Display::WindowToRender(float x, float y) const {
    if (!window) return {x, y};
    Rect shown = PresentRect();
    if (shown.width <= 0 || shown.height <= 0) return {x, y};
    // No clamping: with 320x180 shown in 800x600, window point (400, 75) gives (160, 0), while
    // (400, 0) on the upper bar gives y = -30.
    return {(x - shown.x) * renderWidth / shown.width, (y - shown.y) * renderHeight / shown.height};
}

void Display::Present() {
    if (!IsOpen()) return;
    if (!window) {
        // Without a window there is nothing to show, but the batched draw commands must still
        // reach the target.
        SDL_RenderFlush(sdlRenderer);
        return;
    }
    SDL_SetRenderTarget(sdlRenderer, nullptr);
    SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
    // Clears the entire window, since the copy below covers only the letterboxed part and the rest
    // would keep undefined contents.
    SDL_RenderClear(sdlRenderer);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(sdlRenderer, &outW, &outH);
    Rect r = Letterbox(float(outW), float(outH), renderWidth, renderHeight);
    SDL_FRect dst{r.x, r.y, r.width, r.height};
    SDL_RenderCopyF(sdlRenderer, target, nullptr, &dst);
    SDL_RenderPresent(sdlRenderer);
    // Bound again so that the next frame draws into the texture and not straight into the window.
    SDL_SetRenderTarget(sdlRenderer, target);
}

std::string Display::RendererName() const {
    SDL_RendererInfo info{};
    if (!sdlRenderer || SDL_GetRendererInfo(sdlRenderer, &info) != 0 || !info.name) return {};
    return info.name;
}

}  // namespace Engine::Gfx
