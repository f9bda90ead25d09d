// zelk-bundle: builds, inspects, compares and fetches asset-bundle trees; loads a picture through
// the texture loader. Exit 0 done, 1 failed, 2 usage (diff: 0 same, 1 different, 2 trouble; fetch:
// 3 critical error, 4 manifest failed).
#include <CLI/CLI.hpp>

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "lib/foundation/config/BasicConfig.h"
#include "tools/zelk-bundle/Commands.h"

int main(int argc, char** argv) {
    Engine::Log::SetInfoToStderr(false);
    // A tool run has no game configuration to ask for debug mode (the manifest reader asks).
    Zelk::BasicConfig::SetDebugModeOverride(false);
    CLI::App app{
        "zelk-bundle: build, inspect, compare and fetch asset-bundle trees; load a picture through the "
        "texture loader",
        "zelk-bundle"};
    app.set_version_flag("--version", "zelk-bundle " + Engine::Application::version());
    app.require_subcommand(1);
    ZelkBundle::Runner run;
    ZelkBundle::AddBuildCommand(app, run);
    ZelkBundle::AddInspectCommand(app, run);
    ZelkBundle::AddDiffCommand(app, run);
    ZelkBundle::AddFetchCommand(app, run);
    ZelkBundle::AddTextureCommand(app, run);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(
            stderr,
            "zelk-bundle: %s\nRun 'zelk-bundle --help' (or 'zelk-bundle COMMAND --help') for usage.\n",
            e.what());
        return 2;
    }
    return run ? run() : 2;
}
