#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/NumberText.h"

namespace Plume::App {

// The `plume` command line. Parse never exits the process: it says what to do.
struct Options {
    bool headless = false;
    long long frames = -1;
    float fixedDt = 1.0f / 60.0f;
    std::string device = "desktop";
    std::string dataDir;
    std::string screenshot;
    std::string trace;
    std::optional<uint64_t> seed;
    std::optional<bool> debug;  // --debug / --no-debug; the last one wins
    bool autoplay = false;
    long long stages = -1;    // exit after this many attempts ended; -1: never
    float adFill = 1.0f;      // the ad stand-in's fill rate
    std::string input;        // touches to replay (JSON Lines)
    std::string recordInput;  // where to write the run's touches
    bool debugMenu = false;   // with debug mode: open the debug menu's tuning page
};

struct ParseResult {
    enum class Action { Run, Exit } action = Action::Run;
    int exitCode = 0;
    std::string out;  // for stdout (help, version, device list)
    std::string err;  // for stderr (one line naming the bad option, then a usage hint)
    Options options;
};

// The strict number readers (engine/base/NumberText.h), also used by the tools.
using Engine::ParseDecimalFloat;
using Engine::ParseDecimalNumber;
using Engine::ParseWholeNumber;

ParseResult Parse(const std::vector<std::string>& args, const std::string& versionLine);

}  // namespace Plume::App
