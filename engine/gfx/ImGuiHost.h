#pragma once
#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

#include "engine/gfx/FontCache.h"

namespace Engine::Gfx {

class Renderer;

// The pointer as the GUI sees it, in display pixels (origin top-left).
struct PointerState {
    float x = 0, y = 0;
    bool down = false;    // primary button or first touch
    float wheel = 0;      // notches this frame, positive away from the user
    bool present = true;  // false when no pointer exists (touch lifted): nothing is hovered
};

// Keys held this frame, indexed by ImGuiKey_ (Tab, arrows, Backspace, Enter, Escape, A/C/V/X/Y/Z...).
struct GuiKeys {
    std::array<bool, ImGuiKey_COUNT> down{};
    bool ctrl = false, shift = false, alt = false, super = false;
};

struct ImGuiHostSettings {
    // TrueType file with Japanese glyphs; the built-in font (Latin only) if it cannot be read.
    std::string fontPath = FontCache::MonospacePath();
    // Font size at UI scale 1, in pixels.
    float fontPixelSize = 18;
    // Multiplies fonts and every spacing; raise it on big phone screens.
    float uiScale = 1;
};

// Dear ImGui over the SDL_Renderer backend with input injected by the caller, so headless and
// windowed runs behave the same. Owns its own ImGui context, made current by NewFrame. Must be shut
// down before its Renderer goes (the Renderer does it itself when destroyed first). Main thread only.
class ImGuiHost {
public:
    ImGuiHost() = default;
    ~ImGuiHost() { Shutdown(); }
    ImGuiHost(const ImGuiHost&) = delete;
    ImGuiHost& operator=(const ImGuiHost&) = delete;

    bool Init(Renderer& renderer, const ImGuiHostSettings& settings = {});
    bool IsInitialized() const { return context != nullptr; }
    // Starts a frame: ImGui calls may follow until Render. `text` is UTF-8 typed this frame.
    // A delta of 0 or less counts as 1/60 s.
    void NewFrame(int displayWidth, int displayHeight, float deltaSeconds, const PointerState& pointer,
                  std::string_view text = {}, const GuiKeys& keys = {});
    // Ends the frame and draws it into the renderer's current target.
    void Render();
    void Shutdown();

    // Takes effect at the next NewFrame (fonts are rebuilt at the new size).
    void SetUiScale(float scale);
    // A scale that keeps tools as legible on a phone's render size as at 1334x750: the shorter side
    // over 750, never below 1, in steps of a quarter.
    static float SuggestedScale(int renderWidth, int renderHeight);
    float UiScale() const { return settings.uiScale; }
    // The GUI uses the pointer / keyboard this frame, so the game should ignore them.
    bool WantsPointer() const;
    bool WantsText() const;
    ImGuiContext* Context() const { return context; }
    // True when the Japanese font was loaded (false: the built-in fallback).
    bool HasJapaneseFont() const { return japaneseFont; }

private:
    void BuildFonts();
    void ApplyStyle();

    ImGuiContext* context = nullptr;
    Renderer* renderer = nullptr;
    int shutdownListener = 0;
    ImGuiHostSettings settings;
    float pendingScale = 0;
    bool inFrame = false;
    bool japaneseFont = false;
};

}  // namespace Engine::Gfx
