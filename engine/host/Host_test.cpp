/*
 * Drives Host::Run through six headless frames of a one-camera scene and watches from frame hooks
 * when drawing happens. The hooks go in through the beforeBoot callback and write into locals that
 * outlive the call, so the expectations can compare them once Run has returned. A request made in
 * frame 2's Update has to show up in that same frame's Render, and frame 3 then reads the picture
 * back.
 */
#include "engine/host/Host.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture2D.h"
#include "tests/support/EngineHarness.h"

using namespace Engine;

namespace {

// A headless run that draws nothing opens its display only for a picture, and draws only the
// frame asked for.
TEST(HostTest, HeadlessRunWithoutPicturesDrawsOnlyTheFrameACaptureAsksFor) {
    Testing::EngineHarness h;
    h.WriteAsset("build.json", R"({"scenes": ["S"]})");
    h.WriteAsset("scenes/S.json", R"({"objects": [{"name": "cam", "components": [
        {"type": "Engine.Camera", "fields": {"backgroundColor": [0, 1, 0, 1]}}]}]})");
    HostOptions options;
    options.headless = true;
    options.render = false;
    options.frames = 6;
    options.assetsRoot = h.AssetsRoot();
    std::vector<long long> drawn;
    // Both flags start at the value the test rejects, so a hook that never reached its frame fails
    // the expectations instead of passing unnoticed.
    bool displayBefore = true, displayAfter = false;
    Gfx::Color32 read{};
    int code = Host::Run(options, [&] {
        Runtime::AddFrameHook(FramePhase::Render, [&] { drawn.push_back(Time::frameCount()); });
        Runtime::AddFrameHook(FramePhase::Update, [&] {
            if (Time::frameCount() == 2) {
                displayBefore = Host::CurrentDisplay() != nullptr;
                RenderSystem::RequestFrame();
            }
            if (Time::frameCount() == 3) {
                displayAfter = Host::CurrentDisplay() != nullptr;
                Texture2D* t = Texture2D::Create(1, 1);
                if (t->ReadPixels(Rect(5, 5, 1, 1), 0, 0)) read = t->GetPixel32(0, 0);
            }
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(drawn, (std::vector<long long>{2}));
    EXPECT_FALSE(displayBefore) << "no display until a picture is asked for";
    EXPECT_TRUE(displayAfter);
    // The scene's background (0, 1, 0, 1) is read back in bytes as (0, 255, 0, 255).
    EXPECT_EQ(read, (Gfx::Color32{0, 255, 0, 255})) << "the frame drawn for it holds the camera's view";
}

}  // namespace
