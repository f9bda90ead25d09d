// A whole headless frame of the demo scene with rendering into the software target.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/Runtime.h"
#include "engine/gfx/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderers.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

// Times harness steps of the Demo scene with a Render-phase hook that draws through the display's
// renderer; the display is declared before the harness and so outlives it, which matters because
// the hook captures it by reference.
static void BM_DemoFrameWithRendering(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Gfx::Display display;
    Gfx::DisplaySettings ds;
    ds.headless = true;
    if (!display.Open(ds)) {
        state.SkipWithError("no display");
        return;
    }
    Testing::EngineHarness h(Testing::EngineHarness::ShippedAssets());
    Screen::Apply(DeviceProfile::Default());
    Runtime::SetRendering(true);
    Runtime::AddFrameHook(FramePhase::Render, [&] {
        RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
    });
    h.Boot("Demo");
    // Two steps run outside the timed loop, so the first frames after Boot stay out of the figure.
    h.Step(2);
    for (auto _ : state) h.Step();
}
BENCHMARK(BM_DemoFrameWithRendering)->Unit(benchmark::kMicrosecond);
