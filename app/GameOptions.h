#pragma once
#include "app/CommandLine.h"

namespace Plume::App {

// What the options ask of the game itself, set before the run starts, the same for the desktop's
// command line and a page's address: the seed, debug mode, the save records' key, the bot, the
// attempt limit, the ad fill and the debug menu.
void ApplyGameOptions(const Options& options);

}  // namespace Plume::App
