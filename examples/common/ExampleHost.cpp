/*
 * Turns the shared command-line options into one engine run. The calls must come in the order
 * AddOptions, Parse, Run: the first ties the options to members of this object, the second fills
 * them and the third reads them. Run checks the assets folder, the display and the touch file
 * before it starts the engine, so each of these failures ends with a message and code 1.
 */
#include "examples/common/ExampleHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/InstallLayout.h"
#include "engine/web/WebRequest.h"

namespace Examples {

ExampleHost::ExampleHost(std::string name) : program(std::move(name)) {
    // `name` has been moved from by now, so the title is copied from `program`.
    options.title = program;
}

void ExampleHost::AddOptions(CLI::App& app) {
    app.add_flag("--headless", options.headless, "no window, no sound; a fixed frame delta and no sleeping");
    // Negative counts are refused because FramesGiven takes a value from 0 up as a given limit.
    app.add_option("--frames", options.frames, "quit after N frames")->check(CLI::NonNegativeNumber);
    app.add_option("--fixed-dt", options.fixedDeltaTime, "the headless frame delta in seconds (default 1/60)")
        ->check(CLI::Range(0.0001f, 1.0f));
    app.add_option("--screenshot", options.screenshot, "write the last frame to FILE.png");
    app.add_option("--input", input, "replay the touches of a JSON Lines FILE");
    app.add_option("--data-dir", dataDir, "data folder (default: $XDG_DATA_HOME/" + program + ")");
}

int ExampleHost::Parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help is thrown as a kind of ParseError, so it has to be caught first. exit prints the
        // text and returns 0, the same as a normal parse, so a caller must also look at the help
        // option's count.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(), e.what(),
                     program.c_str());
        return 2;
    }
    return 0;
}

int ExampleHost::Run(const std::function<void()>& beforeBoot) {
    Engine::Application::SetProductName(program);
    options.assetsRoot = Engine::InstallLayout::AssetsFolder(program);
    if (std::error_code ec; !std::filesystem::is_directory(options.assetsRoot, ec)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(),
                     Engine::InstallLayout::DescribeMissing(options.assetsRoot).c_str());
        return 1;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!options.headless && !(display && *display) && !(wayland && *wayland)) {
        std::fprintf(stderr, "%s: no display found (DISPLAY is not set); run with --headless\n",
                     program.c_str());
        return 1;
    }
    std::vector<Engine::InputScript::Line> touches;
    if (std::string error; !input.empty() && !Engine::InputScript::Load(input, touches, error)) {
        std::fprintf(stderr, "%s: --input: %s\n", program.c_str(), error.c_str());
        return 1;
    }
    if (options.headless) {
        // The last argument 0 keeps a driver the user has already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    Engine::HostOptions run = options;
    // Headless frames are drawn only when a picture is asked for.
    run.render = !options.headless || !options.screenshot.empty();
    run.renderOnlyWhenAsked = true;
    // The run holds only a pointer to this local, which lives until Host::Run returns.
    Engine::InputPlayer player(std::move(touches));
    if (!input.empty()) run.inputPlayer = &player;
    // The engine starts from its defaults: the data folder is chosen again once it is up.
    return Engine::Host::Run(run, [&] {
        if (!dataDir.empty()) Engine::Application::SetPersistentDataPath(dataDir);
        // Headless frames take no time of their own: while a transfer runs, each waits for it (at
        // most one frame's length), so time-outs and stalls measured in frames mean real seconds.
        if (options.headless) {
            // Rounded down to whole milliseconds: 1/60 s gives 16.
            const int waitMs = static_cast<int>(options.fixedDeltaTime * 1000);
            // `waitMs` is captured by value because the hook is called on later frames, when this
            // local is gone.
            Engine::Runtime::AddFrameHook(Engine::FramePhase::PollInput, [waitMs] {
                if (Engine::Web::WebRequest::ActiveCount() > 0)
                    Engine::Web::WebRequest::WaitForActivity(waitMs);
            });
        }
        // Comes after the data folder is set, so the caller's code already sees the chosen one.
        if (beforeBoot) beforeBoot();
    });
}

}  // namespace Examples
