#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Plume::App {

// The page's address options (`?seed=7&fixed-dt=0.02&autoplay`) as the command line's arguments,
// so that both are checked by one parser (CommandLine.h). Only the options a page offers are
// taken; `trace` takes only "console" (the trace as console lines, that is `--trace -`), `input`
// a URL that the page has fetched into a file before the game starts (given as `inputFile`).
struct UrlOptionsResult {
    bool ok = true;
    std::string error;              // one line naming the option, when !ok
    std::vector<std::string> args;  // for Parse
    std::string inputUrl;           // the `input` option's URL, "" without one
};

// `query` with or without its leading '?'. Values are percent-decoded ('+' is a space). A flag
// (autoplay, debug, no-debug) takes no value or "1"/"true". The last of a repeated option wins.
UrlOptionsResult ReadUrlOptions(std::string_view query,
                                const std::string& inputFile = "/input/touches.jsonl");

// Parse's message for a page: "--seed: ..." becomes "seed: ...", without the command-line hint.
std::string PageMessage(const std::string& parseError);

}  // namespace Plume::App
