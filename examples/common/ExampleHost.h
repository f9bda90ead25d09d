#pragma once
#include <CLI/CLI.hpp>

#include <functional>
#include <string>

#include "engine/host/Host.h"

namespace Examples {

// The run options every windowed example shares, and the engine run itself:
//   --headless  --frames N  --fixed-dt SECONDS  --screenshot FILE.png  --input FILE  --data-dir DIR
// (--input replays touches as plume's --input does: JSON Lines {"frame","id","phase","x","y"};
// --data-dir replaces the data folder, by default $XDG_DATA_HOME/<program>).
// The program gets folders of its own (Application::SetProductName) and its assets from
// share/<program>/ beside it (Engine::InstallLayout, overridden by PLUME_ASSETS).
class ExampleHost {
public:
    explicit ExampleHost(std::string program);

    void AddOptions(CLI::App& app);
    // Parses argv: 0 to go on; otherwise the exit code (0 after --help, 2 for a bad option) with
    // its message printed.
    int Parse(CLI::App& app, int argc, char** argv);
    // Runs the engine until the frame limit or a quit: 0, or 1 when it could not start (no display,
    // no assets, a bad --input file). `beforeBoot` runs once the engine is initialized.
    int Run(const std::function<void()>& beforeBoot = {});

    const std::string& Program() const { return program; }
    bool Headless() const { return options.headless; }
    bool FramesGiven() const { return options.frames >= 0; }

private:
    std::string program;
    Engine::HostOptions options;
    std::string input;
    std::string dataDir;
};

}  // namespace Examples
