#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cmath>

#include "engine/platform/DeviceProfile.h"

namespace Plume::App {

namespace {
const char* const UsageHint = "Try 'plume --help' for more information.";
}

ParseResult Parse(const std::vector<std::string>& args, const std::string& versionLine) {
    ParseResult r;
    Options& o = r.options;
    CLI::App app{"Plume: draw the two arms of a crane claw; drop the prize into the goal hole.", "plume"};
    app.set_help_flag();  // our own --help, so that it prints to stdout and exits 0
    bool help = false, version = false;
    std::string device = o.device;
    app.add_flag("--help,-h", help, "show this help and exit");
    app.add_flag("--version", version, "show the version and exit");
    app.add_flag("--headless", o.headless, "no window, no audio device; fixed delta, no sleeping");
    app.add_option("--frames", o.frames, "exit 0 after N frames")
        ->check(CLI::Validator([](std::string& v) { return !v.empty() && v.find_first_not_of("0123456789") == std::string::npos ? std::string() : std::string("must be a whole number of frames, 0 or more"); }, "N"));
    app.add_option("--fixed-dt", o.fixedDt, "the headless frame delta in seconds (default 1/60)");
    app.add_option("--device", device, "device profile (desktop, phone, phone-notch, tablet, wide; 'list')");
    app.add_option("--data-dir", o.dataDir, "persistent-data folder (default: XDG data home 'plume/')");
    app.add_option("--screenshot", o.screenshot, "PNG of the last frame, written on exit");
    app.add_option("--trace", o.trace, "JSON Lines of events to FILE, or '-' for standard output");
    bool debugFlag = false, noDebugFlag = false;
    app.add_flag("--debug", debugFlag, "debug build behaviour (debug log, viewer, console)");
    app.add_flag("--no-debug", noDebugFlag, "release build behaviour");
    app.add_flag("--autoplay", o.autoplay, "a bot plays every attempt through injected touches");
    app.add_option("--stages", o.stages, "exit 0 after N attempts have ended")
        ->check(CLI::Validator([](std::string& v) { return !v.empty() && v.find_first_not_of("0123456789") == std::string::npos ? std::string() : std::string("must be a whole number of attempts, 0 or more"); }, "N"));
    app.add_option("--ad-fill", o.adFill, "the ad stand-in's fill rate, 0 to 1 (default 1)");
    uint64_t seed = 0;
    auto* seedOpt = app.add_option("--seed", seed, "seed every game random source");
    // Repeated options: the last one wins.
    for (auto* opt : app.get_options()) opt->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        r.action = ParseResult::Action::Exit;
        r.exitCode = 2;
        r.err = fmt::format("plume: {}\n{}\n", what, UsageHint);
        return r;
    }
    if (help) {
        r.action = ParseResult::Action::Exit;
        r.out = app.help();
        return r;
    }
    if (version) {
        r.action = ParseResult::Action::Exit;
        r.out = versionLine + "\n";
        return r;
    }
    auto bad = [&](const std::string& message) {
        r.action = ParseResult::Action::Exit;
        r.exitCode = 2;
        r.err = fmt::format("plume: {}\n{}\n", message, UsageHint);
        return r;
    };
    if (device == "list") {
        r.action = ParseResult::Action::Exit;
        for (const auto& p : Engine::DeviceProfile::All()) r.out += p.ListLine() + "\n";
        return r;
    }
    if (!Engine::DeviceProfile::Find(device)) return bad(fmt::format("--device: unknown profile '{}'", device));
    o.device = device;
    if (!(o.fixedDt > 0 && o.fixedDt <= 1 && std::isfinite(o.fixedDt)))
        return bad("--fixed-dt: must be a number of seconds above 0 and at most 1");
    if (!(o.adFill >= 0 && o.adFill <= 1)) return bad("--ad-fill: must be a rate from 0 to 1");
    if (app.count("--screenshot") && o.screenshot.empty()) return bad("--screenshot: needs a file name");
    if (app.count("--trace") && o.trace.empty()) return bad("--trace: needs a file name or '-'");
    if (app.count("--data-dir") && o.dataDir.empty()) return bad("--data-dir: needs a folder");
    if (seedOpt->count()) o.seed = seed;
    for (const auto& a : args) {
        if (a == "--debug") o.debug = true;
        if (a == "--no-debug") o.debug = false;
    }
    return r;
}

}  // namespace Plume::App
