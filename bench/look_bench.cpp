// What the game's look costs a drawn frame: the shipped main game in Draw with one arm drawn (its
// ghost turning, the depth marker up), rendered into the software target at the desktop size. The
// same frame five ways in one run: everything, without the crane guide (ghost and marker), without
// the room behind the stage, without shading and shadows on shapes, and flat (none of these, nor
// outlines on shapes and arms).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/gfx/Display.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentSettings.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "game/core/InGameManager.h"
#include "game/core/LaunchOptions.h"
#include "game/core/MainGameModel.h"
#include "game/play/AutoPlayer.h"
#include "game/play/Crane.h"
#include "game/play/CraneGuide.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/save/SaveKey.h"
#include "tests/support/EngineHarness.h"

namespace {

// Each registration at the bottom hands one of these values to BM_DrawFrame, which boots the game
// in a temporary folder, lets the bot bring it to Draw and draws an arm through injected touches.
// Only then are the parts named by the look switched off, because the searches find just the
// objects that exist at that moment. The timed loop steps the game and renders it, so game logic
// is part of every result. Process-wide settings changed on the way are put back after the display
// and harness are gone.
enum Look { Full, NoGuide, Flat, NoRoom, NoShading };

// Combines the other three reductions and also removes the outlines, which NoShading leaves in
// place. It must run after the arm is drawn, or the arm's own renderers would keep their look.
void Flatten() {
    for (auto* g : Engine::SceneManager::FindObjectsOfType<Plume::Game::CraneGuide>()) g->setEnabled(false);
    for (auto* s : Engine::SceneManager::FindObjectsOfType<Engine::ShapeRenderer>()) {
        s->shading = 0;
        s->shadowOffset = {0, 0};
        s->outlineWidth = 0;
    }
    for (auto* l : Engine::SceneManager::FindObjectsOfType<Engine::LineRenderer>()) {
        l->outlineWidth = 0;
        // Only the alpha is cleared, which hides the highlight without touching its colour.
        l->highlightColor.a = 0;
    }
    if (Engine::GameObject* room = Engine::GameObject::Find("Backdrop")) room->SetActive(false);
}

void BM_DrawFrame(benchmark::State& state, Look look) {
    // The dummy drivers have to be in the environment before SDL starts; the 1 replaces a value
    // already set there.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // mkdtemp overwrites the X's in place, so this must be a writable array. Afterwards it holds
    // the real path, used for the settings file and for the removal at the end.
    char dir[] = "/tmp/plume-look-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temp folder");
        return;
    }
    Engine::PersistentSettings::Reset(std::string(dir) + "/settings.json");
    Zelk::SaveKey::SetProvider([] { return std::string("PlumeLookBenchKey-not-used-past-16"); });
    {
        // Declared before the harness, so it is destroyed after it when this block closes.
        Engine::Gfx::Display display;
        Engine::Gfx::DisplaySettings ds;
        ds.headless = true;
        Engine::Testing::EngineHarness h(Engine::Testing::EngineHarness::ShippedAssets());
        Engine::Screen::Apply(Engine::DeviceProfile::Default());
        if (!display.Open(ds)) {
            state.SkipWithError("no display");
            return;
        }
        Engine::Runtime::AddFrameHook(
            Engine::FramePhase::PollInput, [] { Engine::Input::BeginFrame(); }, -100);
        // The bot taps through the first stage's title and tutorial and then waits.
        Plume::LaunchOptions::Current().autoplay = true;
        // 1,048,576 frames, far beyond the at most 600 + 30 + 1 + 30 + 3 = 664 frames of the
        // setup, so the bot does not draw an arm of its own.
        Plume::AutoPlayer::drawDelayFrames = 1 << 20;
        Zelk::BasicConfig::SetDebugModeOverride(false);
        h.Boot();
        h.StepUntil([] { return Plume::MainGameModel::Instance()->GetGameState() == Plume::GameState::Draw; },
                    600);
        h.Step(30);
        auto* manager = Engine::SceneManager::FindObjectOfType<Plume::InGameManager>();
        auto* cam = Engine::Camera::main();
        if (!manager || !manager->crane || !cam) {
            state.SkipWithError("no stage");
            return;
        }
        // One arm drawn straight down from the left hinge.
        const Engine::Vector3 hinge = manager->crane->armRootL->position();
        // Projects a point dy world units below the hinge to the screen, since injected touches
        // take screen positions.
        auto screen = [&](float dy) {
            const Engine::Vector3 s = cam->WorldToScreenPoint({hinge.x, hinge.y - dy, 0});
            return Engine::Vector2{s.x, s.y};
        };
        // The press gets a frame to itself before the first move. The id 5 stays the same through
        // press, moves and release, which makes them one stroke.
        Engine::Input::InjectPress(5, screen(0));
        h.Step();
        for (int k = 1; k <= 30; ++k) {
            // One move a frame from 0.1 to 3.0 units below the hinge, so the stroke arrives as 30
            // short pieces instead of one jump.
            Engine::Input::InjectMove(5, screen(0.1f * k));
            h.Step();
        }
        // Releases where the last move ended (0.1 * 30 = 3), which adds no further piece to the
        // stroke.
        Engine::Input::InjectRelease(5, screen(3));
        h.Step(3);
        if (look == NoGuide)
            for (auto* g : Engine::SceneManager::FindObjectsOfType<Plume::Game::CraneGuide>())
                g->setEnabled(false);
        if (look == Flat) Flatten();
        if (look == NoRoom) Engine::GameObject::Find("Backdrop")->SetActive(false);
        if (look == NoShading)
            for (auto* s : Engine::SceneManager::FindObjectsOfType<Engine::ShapeRenderer>()) {
                // Outlines stay on here; only Flat removes them.
                s->shading = 0;
                s->shadowOffset = {0, 0};
            }
        Engine::Gfx::Renderer& gfx = display.GetRenderer();
        for (auto _ : state) {
            h.Step();
            Engine::RenderSystem::RenderFrame(gfx, display.RenderWidth(), display.RenderHeight());
        }
        Engine::Input::Reset();
    }
    // Puts back every launch option, not just autoplay, so the next look starts from the defaults.
    Plume::LaunchOptions::Current() = Plume::LaunchOptions{};
    Plume::AutoPlayer::drawDelayFrames = 0;
    Zelk::SaveKey::SetProvider(nullptr);
    Engine::PersistentSettings::Reset();
    // The folder goes only after the block above has destroyed the harness and display that ran on
    // it.
    std::string cmd = std::string("rm -rf ") + dir;
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("temp folder left behind");
}
BENCHMARK_CAPTURE(BM_DrawFrame, whole, Full)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawFrame, without_guide, NoGuide)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawFrame, without_room, NoRoom)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawFrame, without_shading, NoShading)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawFrame, flat, Flat)->Unit(benchmark::kMicrosecond);

}  // namespace
