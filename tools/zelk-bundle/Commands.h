#pragma once
#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace ZelkBundle {

// Runs a chosen subcommand and gives the process's exit code.
using Runner = std::function<int()>;

// Each adds its subcommand to the tool's app and sets `run`.
void AddBuildCommand(CLI::App& app, Runner& run);
void AddInspectCommand(CLI::App& app, Runner& run);
void AddDiffCommand(CLI::App& app, Runner& run);
void AddFetchCommand(CLI::App& app, Runner& run);
// texture URL --file-name N --hash H --data-dir D [--preload] [--trace F|-] (Texture.cpp).
void AddTextureCommand(CLI::App& app, Runner& run);

// The shipped assets folder (PLUME_ASSETS, else share/plume beside the program), where the
// configuration is read.
std::string AssetsRoot();

}  // namespace ZelkBundle
