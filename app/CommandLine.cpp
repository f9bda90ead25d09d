/*
 * Turns the argument list into a ParseResult: either Run with filled options, or Exit with a code
 * and the text to print. CLI11 splits the arguments and stores flags and plain strings straight
 * into the options; numbers and the device name go through local text first and are copied over
 * only after their own check. The first failed check ends the parse, so the options are complete
 * only when the action is Run.
 */
#include "app/CommandLine.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/platform/DeviceProfile.h"

namespace Plume::App {

namespace {
const char* const UsageHint = "Try 'plume --help' for more information.";
}

// Help, version and the device list are answered in that order, after CLI11 has accepted the whole
// line but before values are checked: '--help --frames many' prints the help with code 0, while
// '--help --bogus' exits with 2.
ParseResult Parse(const std::vector<std::string>& args, const std::string& versionLine) {
    ParseResult r;
    Options& o = r.options;
    CLI::App app{"Plume: draw the two arms of a crane claw; drop the prize into the goal hole.", "plume"};
    app.set_help_flag();  // our own --help, so that it prints to stdout and exits 0
    bool help = false, version = false;
    // Held apart from the options so that 'list' or an unknown name never gets into o.device.
    std::string device = o.device;
    app.add_flag("--help,-h", help, "show this help and exit");
    app.add_flag("--version", version, "show the version and exit");
    app.add_flag("--headless", o.headless, "no window, no audio device; fixed delta, no sleeping");
    // Numbers are read as text and converted below, decimal only and range-checked.
    std::string frames, fixedDt, stages, adFill, seed;
    app.add_option("--frames", frames, "exit 0 after N frames");
    app.add_option("--fixed-dt", fixedDt, "the headless frame delta in seconds (default 1/60)");
    app.add_option("--device", device, "device profile (desktop, phone, phone-notch, tablet, wide; 'list')");
    app.add_option("--data-dir", o.dataDir, "persistent-data folder (default: XDG data home 'plume/')");
    app.add_option("--screenshot", o.screenshot, "PNG of the last frame, written on exit");
    app.add_option("--trace", o.trace, "JSON Lines of events to FILE, or '-' for standard output");
    bool debugFlag = false, noDebugFlag = false;
    app.add_flag("--debug", debugFlag, "debug build behaviour (debug log, viewer, console)");
    app.add_flag("--no-debug", noDebugFlag, "release build behaviour");
    app.add_flag("--debug-menu", o.debugMenu,
                 "with --debug: open the debug menu with the crane and line tuning page");
    app.add_flag("--autoplay", o.autoplay, "a bot plays every attempt through injected touches");
    app.add_option("--stages", stages, "exit 0 after N attempts have ended (N at least 1)");
    app.add_option("--ad-fill", adFill, "the ad stand-in's fill rate, 0 to 1 (default 1)");
    app.add_option("--seed", seed, "seed every game random source (0 to 18446744073709551615)");
    app.add_option("--input", o.input,
                   "replay the touches of a JSON Lines FILE (as --record-input writes); headless without "
                   "--frames or --stages, quit 15 s after the last");
    app.add_option("--record-input", o.recordInput,
                   "write the run's touches (a player's or the bot's) to FILE");
    // Repeated options: the last one wins.
    for (auto* opt : app.get_options()) opt->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // CLI11's vector overload takes arguments from the back, so it needs them in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        r.action = ParseResult::Action::Exit;
        r.exitCode = 2;
        // PageMessage relies on this shape: it keeps the first line and strips the leading 'plume:
        // '.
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
    // Runs without --device as well, so the default name must be a known profile too.
    if (!Engine::DeviceProfile::Find(device))
        return bad(fmt::format("--device: unknown profile '{}'", device));
    o.device = device;
    // count tells a given option from an absent one. An accepted value is 0 or more, which leaves
    // the default -1 free to mean that no limit was given.
    if (app.count("--frames")) {
        auto n = ParseWholeNumber(frames, std::numeric_limits<long long>::max());
        if (!n)
            return bad(fmt::format("--frames: '{}' is not a whole number from 0 to {}", frames,
                                   std::numeric_limits<long long>::max()));
        o.frames = static_cast<long long>(*n);
    }
    if (app.count("--stages")) {
        // Capped at the int maximum although the field is a long long, because ApplyGameOptions
        // narrows it to int; 4294967297 would otherwise wrap to 1 there.
        auto n = ParseWholeNumber(stages, std::numeric_limits<int>::max());
        if (!n || *n < 1)
            return bad(fmt::format("--stages: '{}' is not a whole number from 1 to {}", stages,
                                   std::numeric_limits<int>::max()));
        o.stages = static_cast<long long>(*n);
    }
    if (app.count("--seed")) {
        auto n = ParseWholeNumber(seed, std::numeric_limits<uint64_t>::max());
        if (!n)
            return bad(fmt::format("--seed: '{}' is not a whole number from 0 to {}", seed,
                                   std::numeric_limits<uint64_t>::max()));
        // The optional keeps seed 0 apart from no seed.
        o.seed = *n;
    }
    if (app.count("--fixed-dt")) {
        // Checked as the float the frame loop keeps: a delta that becomes 0 there stops game time.
        std::string why;
        auto dt = ParseDecimalFloat(fixedDt, &why);
        // Only the too-small reason is passed on, as 1e-50 is above 0 and the range message would
        // mislead; other failures, such as 'abc', get the range message.
        if (!dt && why.rfind("is too small", 0) == 0)
            return bad(fmt::format("--fixed-dt: '{}' {}", fixedDt, why));
        // Written as a negated range so that a NaN, which fails both comparisons, would be refused
        // too.
        if (!dt || !(*dt > 0 && *dt <= 1))
            return bad(
                fmt::format("--fixed-dt: '{}' is not a number of seconds above 0 and at most 1", fixedDt));
        o.fixedDt = *dt;
    }
    if (app.count("--ad-fill")) {
        auto rate = ParseDecimalNumber(adFill);
        if (!rate || !(*rate >= 0 && *rate <= 1))
            return bad(fmt::format("--ad-fill: '{}' is not a rate from 0 to 1", adFill));
        o.adFill = static_cast<float>(*rate);
    }
    // An empty string means 'not given' to the code that reads these options, so an explicit empty
    // value has to be caught here, where count still shows it.
    if (app.count("--screenshot") && o.screenshot.empty()) return bad("--screenshot: needs a file name");
    if (app.count("--trace") && o.trace.empty()) return bad("--trace: needs a file name or '-'");
    if (app.count("--data-dir") && o.dataDir.empty()) return bad("--data-dir: needs a folder");
    if (app.count("--input") && o.input.empty()) return bad("--input: needs a file name");
    if (app.count("--record-input") && o.recordInput.empty()) return bad("--record-input: needs a file name");
    // Two sources of touches on one finger would fight over it.
    if (!o.input.empty() && o.autoplay) return bad("--input and --autoplay cannot be used together");
    // The two bound bools don't record which flag came last, so the arguments are walked in order;
    // with neither flag, debug stays unset.
    for (const auto& a : args) {
        if (a == "--debug") o.debug = true;
        if (a == "--no-debug") o.debug = false;
    }
    return r;
}

}  // namespace Plume::App
