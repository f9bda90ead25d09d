/*
 * Runs a Dear ImGui context over an SDL_Renderer, with all input handed in by the caller each
 * frame. Init creates the context, starts the backend and builds fonts and style; after that
 * NewFrame and Render alternate, and inFrame records whether a frame is open so that a skipped or
 * repeated Render is tolerated. Shutdown undoes Init and may be triggered by the destructor, by
 * another Init or by the renderer's shutdown listener. Since several hosts can exist, the public
 * methods that call into a live ImGui context make their own one current first.
 */
#include "engine/gfx/ImGuiHost.h"

#include <imgui_impl_sdlrenderer.h>

#include <SDL.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/Log.h"
#include "engine/gfx/FontFile.h"
#include "engine/gfx/Renderer.h"

namespace Engine::Gfx {
bool ImGuiHost::Init(Renderer& target, const ImGuiHostSettings& initial) {
    // Lets Init be called on a running host: the old context and listener go first. On a fresh
    // host this returns at once.
    Shutdown();
    settings = initial;
    settings.uiScale = std::clamp(settings.uiScale, 0.25f, 8.0f);
    settings.fontPixelSize = std::clamp(settings.fontPixelSize, 6.0f, 128.0f);
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // layouts are code, never a file beside the binary
    io.LogFilename = nullptr;
    io.BackendPlatformName = "engine_gfx";
    // Our key array is indexed by ImGuiKey_ itself.
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
    if (!ImGui_ImplSDLRenderer_Init(target.Sdl())) {
        Log::Error("ImGuiHost: the SDL_Renderer backend did not start");
        // Neither the renderer pointer nor the listener is set yet, so the context is all there is
        // to undo.
        ImGui::DestroyContext(context);
        context = nullptr;
        return false;
    }
    renderer = &target;
    // The callback holds `this`, so the id is kept for Shutdown to unregister it when the host
    // goes before the renderer.
    shutdownListener = target.AddShutdownListener([this] { Shutdown(); });
    BuildFonts();
    ApplyStyle();
    return true;
}

void ImGuiHost::BuildFonts() {
    ImGuiIO& io = ImGui::GetIO();
    // On a scale change the old font must go, or it would stay first in the atlas and remain the
    // default.
    io.Fonts->Clear();
    // Whole pixels only: 18 at scale 1.25 is 22.5, which becomes 23.
    const float size = std::round(settings.fontPixelSize * settings.uiScale);
    japaneseFont = false;
    // Dear ImGui asserts on a file it cannot use, so the bytes are checked first and the atlas is
    // built here, where a failure can still fall back.
    std::string bytes, why;
    if (FontFile::Load(settings.fontPath, bytes, why)) {
        ImFontConfig config;
        // Thousands of kanji: no horizontal oversampling keeps the atlas small.
        config.OversampleH = 1;
        config.OversampleV = 1;
        config.PixelSnapH = true;
        void* data = IM_ALLOC(bytes.size());  // the atlas owns and frees it
        std::memcpy(data, bytes.data(), bytes.size());
        // Adding a font only queues it; the glyphs are rasterised in Build, so both steps must
        // succeed before the font counts as loaded.
        japaneseFont = io.Fonts->AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), size, &config,
                                                      io.Fonts->GetGlyphRangesJapanese()) != nullptr &&
                       io.Fonts->Build();
        if (!japaneseFont) {
            why = "its glyphs could not be read";
            // Removes the rejected font, so that the fallback becomes the only one in the atlas.
            io.Fonts->Clear();
        }
    }
    if (!japaneseFont) {
        Log::Errorf("ImGuiHost: cannot use font '{}': {}; using the built-in font", settings.fontPath, why);
        ImFontConfig config;
        config.SizePixels = size;
        io.Fonts->AddFontDefault(&config);
        io.Fonts->Build();
    }
    // The backend uploads the atlas again on its next NewFrame.
    ImGui_ImplSDLRenderer_DestroyFontsTexture();
}

void ImGuiHost::ApplyStyle() {
    ImGuiStyle& style = ImGui::GetStyle();
    // ScaleAllSizes multiplies the current values, so it must start from the defaults; otherwise
    // scale 2 followed by 3 would end at 6.
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);
    style.ScaleAllSizes(settings.uiScale);
}

// For 2532x1170 the shorter side gives 1.56, times 4 is 6.24, floored to 6, so 1.5. A side of 200
// gives 0.25, which the clamp raises to 1.
float ImGuiHost::SuggestedScale(int renderWidth, int renderHeight) {
    float shorter = float(std::max(1, std::min(renderWidth, renderHeight)));
    // Quarter steps: each change rebuilds the font atlas, so small drifts should not.
    return std::clamp(std::floor(shorter / 750 * 4) / 4, 1.0f, 8.0f);
}

void ImGuiHost::SetUiScale(float scale) {
    // The clamp keeps a request above 0, which leaves 0 free to mean that no change is waiting.
    pendingScale = std::clamp(scale, 0.25f, 8.0f);
}

void ImGuiHost::NewFrame(int displayWidth, int displayHeight, float deltaSeconds, const PointerState& pointer,
                         std::string_view text, const GuiKeys& keys) {
    if (!context) return;
    ImGui::SetCurrentContext(context);
    if (inFrame) ImGui::EndFrame();  // a frame never rendered is dropped, not nested
    // ImGui locks the font atlas while a frame is open, so the rebuild has to sit between the
    // EndFrame above and the NewFrame below.
    if (pendingScale > 0 && pendingScale != settings.uiScale) {
        settings.uiScale = pendingScale;
        BuildFonts();
        ApplyStyle();
    }
    pendingScale = 0;

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(std::max(1, displayWidth)), float(std::max(1, displayHeight)));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = deltaSeconds > 0 ? deltaSeconds : 1.0f / 60;
    // ImGui takes -FLT_MAX as "no mouse"; a position such as 0,0 would hover whatever lies in that
    // corner.
    io.MousePos = pointer.present ? ImVec2(pointer.x, pointer.y) : ImVec2(-FLT_MAX, -FLT_MAX);
    io.MouseDown[0] = pointer.present && pointer.down;
    io.MouseWheel = pointer.wheel;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeysDown[k] = keys.down[k];
    io.KeyCtrl = keys.ctrl;
    io.KeyShift = keys.shift;
    io.KeyAlt = keys.alt;
    io.KeySuper = keys.super;
    // The temporary string supplies the terminating zero that a string_view does not promise.
    if (!text.empty()) io.AddInputCharactersUTF8(std::string(text).c_str());

    // Recreates the font texture if BuildFonts destroyed it, so it must run before anything is
    // drawn with the new atlas.
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    inFrame = true;
}

void ImGuiHost::Render() {
    if (!context || !inFrame) return;
    ImGui::SetCurrentContext(context);
    // ImGui::Render closes the frame itself, so no EndFrame is needed here.
    ImGui::Render();
    inFrame = false;
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

void ImGuiHost::Shutdown() {
    if (!context) return;
    ImGui::SetCurrentContext(context);
    if (inFrame) ImGui::EndFrame();
    inFrame = false;
    // The backend goes before the context, because it was started on that context and keeps its
    // state there.
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui::DestroyContext(context);
    context = nullptr;
    if (renderer) renderer->RemoveShutdownListener(shutdownListener);
    renderer = nullptr;
}

// ImGui works this flag out in NewFrame, so the answer is as of the latest NewFrame, not of input
// that arrived since.
bool ImGuiHost::WantsPointer() const {
    if (!context) return false;
    ImGui::SetCurrentContext(context);
    return ImGui::GetIO().WantCaptureMouse;
}

bool ImGuiHost::WantsText() const {
    if (!context) return false;
    ImGui::SetCurrentContext(context);
    return ImGui::GetIO().WantTextInput;
}

}  // namespace Engine::Gfx
