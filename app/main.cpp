#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameOptions.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/AssetDatabase.h"
#include "engine/host/Host.h"
#include "engine/platform/Application.h"
#include "engine/platform/DataFolderLock.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/InstallLayout.h"
#include "lib/foundation/config/BasicConfig.h"

namespace {
// A variable that is set but empty counts as missing. Only the environment is looked at; no
// connection is tried.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The version line names the build number from the shipped configuration, when it has one.
    Engine::Log::SetInfoToStderr(false);
    // The assets ship beside the program (share/plume next to bin/), wherever it was put.
    const std::string assets = Engine::InstallLayout::AssetsFolder("plume");
    Engine::AssetDatabase::SetRoot(assets);
    std::error_code noAssets;
    const bool haveAssets = std::filesystem::is_directory(assets, noAssets);
    std::string versionLine = "plume " + Engine::Application::version();
    if (auto* config = haveAssets ? Zelk::BasicConfig::Instance() : nullptr;
        config && !config->BuildNumber().empty())
        versionLine += " (build " + config->BuildNumber() + ")";
    Zelk::BasicConfig::ClearCache();
    Engine::Log::SetInfoToStderr(true);
    auto parsed = Plume::App::Parse(args, versionLine);
    if (parsed.action == Plume::App::ParseResult::Action::Exit) {
        std::fputs(parsed.out.c_str(), stdout);
        std::fputs(parsed.err.c_str(), stderr);
        return parsed.exitCode;
    }
    const auto& o = parsed.options;
    if (!haveAssets) {
        std::fprintf(stderr, "plume: %s\n", Engine::InstallLayout::DescribeMissing(assets).c_str());
        return 1;
    }
    std::vector<Engine::InputScript::Line> touches;
    if (std::string error; !o.input.empty() && !Engine::InputScript::Load(o.input, touches, error)) {
        std::fprintf(stderr, "plume: --input: %s\nTry 'plume --help' for more information.\n", error.c_str());
        return 2;
    }
    if (!o.headless && !HasDisplay()) {
        std::fputs(
            "plume: no display found (DISPLAY is not set); run with --headless to play without a window\n",
            stderr);
        return 1;
    }
    // Two processes on one data folder would overwrite each other's progress.
    if (!o.dataDir.empty()) Engine::Application::SetPersistentDataPath(o.dataDir);
    Engine::DataFolderLock dataLock;
    if (dataLock.Acquire(o.dataDir.empty() ? Engine::Application::persistentDataPath() : o.dataDir) !=
        Engine::DataFolderLock::Result::Locked) {
        std::fprintf(stderr, "plume: %s\n", dataLock.Error().c_str());
        return 1;
    }
    if (!o.trace.empty() && !Engine::Trace::Open(o.trace)) {
        std::fprintf(stderr, "plume: --trace: cannot write '%s'\n", o.trace.c_str());
        return 2;
    }
    Engine::InputRecorder recorder;
    if (std::string error; !o.recordInput.empty() && !recorder.Open(o.recordInput, error)) {
        std::fprintf(stderr, "plume: --record-input: %s\n", error.c_str());
        return 2;
    }
    if (o.headless) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    Plume::App::ApplyGameOptions(o);

    Engine::HostOptions host;
    host.headless = o.headless;
    host.frames = o.frames;
    host.fixedDeltaTime = o.fixedDt;
    host.device = o.device;
    host.screenshot = o.screenshot;
    // Nobody sees a headless frame unless it is captured: draw only then.
    host.render = !o.headless || !o.screenshot.empty();
    host.renderOnlyWhenAsked = true;
    host.assetsRoot = assets;
    // A headless replay with no other end stops once its touches have played out and the game has
    // had time to finish what they started (a crane run, a clear).
    constexpr double ReplaySettleSeconds = 15;
    if (o.headless && !touches.empty() && o.frames < 0 && o.stages < 0) {
        // Saturated: a tiny delta makes the settling time more frames than a count holds.
        const double settle = std::ceil(ReplaySettleSeconds / o.fixedDt);
        const double room = double(std::numeric_limits<long long>::max() - touches.back().frame);
        host.frames = settle >= room ? std::numeric_limits<long long>::max()
                                     : touches.back().frame + static_cast<long long>(settle);
    }
    Engine::InputPlayer player(std::move(touches));
    if (!o.input.empty()) host.inputPlayer = &player;
    if (recorder.IsOpen()) host.inputRecorder = &recorder;
    int code = Engine::Host::Run(host, [&] {
        if (!o.dataDir.empty()) Engine::Application::SetPersistentDataPath(o.dataDir);
    });
    if (std::string error; !recorder.Close(error)) {
        std::fprintf(stderr, "plume: --record-input: %s\n", error.c_str());
        if (code == 0) code = 1;
    }
    Engine::Trace::Close();
    return code;
}
