#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Math.h"
#include "engine/gfx/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;

namespace Engine::Gfx {

struct DisplaySettings {
    // No window: a software target in memory (works with no display at all).
    bool headless = false;
    // Pixels of the render target: the screen's resolution.
    int renderWidth = 1334;
    int renderHeight = 750;
    std::string title = "Plume";
    // Share of the desktop's usable area the window may take at most.
    float desktopFraction = 0.9f;
    RendererSettings renderer;
};

// The render target and where it is shown: a window (the target scaled into it, letterboxed) or
// nothing (headless). Everything draws into a target of exactly the render size. Main thread only.
class Display {
public:
    // Largest render size accepted on either side.
    static constexpr int MaxRenderSize = 8192;

    Display() = default;
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // False with Error() set when the window, renderer or target cannot be made (e.g. no display).
    bool Open(const DisplaySettings& settings);
    void Close();
    bool IsOpen() const { return renderer != nullptr; }
    bool IsHeadless() const { return headless; }
    const std::string& Error() const { return error; }

    int RenderWidth() const { return renderWidth; }
    int RenderHeight() const { return renderHeight; }
    // Replaces the target (its pixels are lost); a window is refitted to the new aspect. False with
    // Error() set, keeping the old size, on sizes outside 1..MaxRenderSize or on SDL failure.
    bool SetRenderSize(int width, int height);

    // Window events in arrival order; does nothing headless.
    void PollEvents(const std::function<void(const SDL_Event&)>& handler);
    // Window coordinates (as in mouse events) to render pixels; identity headless. Points on the
    // letterbox bars map outside 0..render size.
    Vector2 WindowToRender(float x, float y) const;
    // Where the target is shown inside the window, in window coordinates (the whole target headless).
    Rect PresentRect() const;
    // Shows the frame in the window; headless it only flushes drawing.
    void Present();

    // Valid while open.
    Renderer& GetRenderer() { return *renderer; }
    SDL_Renderer* SdlRenderer() const { return sdlRenderer; }
    SDL_Window* SdlWindow() const { return window; }
    SDL_Texture* Target() const { return target; }
    // "software", "opengl", ... (empty when closed).
    std::string RendererName() const;

private:
    bool Fail(std::string message);
    bool MakeTarget(int width, int height);
    void FitWindow();

    bool headless = false;
    float desktopFraction = 0.9f;
    bool videoStarted = false;
    int renderWidth = 0;
    int renderHeight = 0;
    std::string error;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // headless backing store of the software renderer
    SDL_Renderer* sdlRenderer = nullptr;
    SDL_Texture* target = nullptr;
    std::unique_ptr<Renderer> renderer;
};

}  // namespace Engine::Gfx
