/*
 * Translates a page's query string into command-line arguments, and Parse's errors back into the
 * query's spelling. ReadUrlOptions splits the query at '&', decodes and checks each name and
 * value, and builds the arguments in a second pass, so a bad option yields no arguments at all.
 * Number formats and ranges are left to Parse, whose message PageMessage then rewrites.
 */
#include "app/UrlOptions.h"

#include <fmt/format.h>

#include <map>

namespace Plume::App {
namespace {

// Returns false on a '%' without two hex digits after it; out then holds only the part decoded so
// far.
bool Unescape(std::string_view in, std::string& out) {
    out.clear();
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%') {
            // The length test comes first so that neither digit is read past the end: in 'see%d' i
            // is 3 and the size 5, and 3 + 2 >= 5 refuses it.
            if (i + 2 >= in.size() || hex(in[i + 1]) < 0 || hex(in[i + 2]) < 0) return false;
            out += static_cast<char>(hex(in[i + 1]) * 16 + hex(in[i + 2]));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

enum class Kind { Value, Flag };
// A name missing from this table is refused, so a new command-line option stays off pages until it
// is added here.
const std::map<std::string, Kind, std::less<>>& Known() {
    static const std::map<std::string, Kind, std::less<>> known = {
        {"seed", Kind::Value},    {"fixed-dt", Kind::Value},  {"device", Kind::Value},
        {"stages", Kind::Value},  {"input", Kind::Value},     {"trace", Kind::Value},
        {"ad-fill", Kind::Value}, {"autoplay", Kind::Flag},   {"debug", Kind::Flag},
        {"no-debug", Kind::Flag}, {"debug-menu", Kind::Flag},
    };
    return known;
}

}  // namespace

UrlOptionsResult ReadUrlOptions(std::string_view query, const std::string& inputFile) {
    UrlOptionsResult r;
    auto fail = [&](std::string message) {
        r.ok = false;
        r.error = std::move(message);
        r.args.clear();
        return r;
    };
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    // In order, the last of a name winning (the parser takes the last value too, but a flag given
    // twice must stay one flag).
    std::vector<std::pair<std::string, std::string>> given;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        // Split before decoding, so an encoded '=' or '&' stays part of the text. Only the first
        // '=' separates: 'input=a=b' gives the value 'a=b'.
        const size_t eq = part.find('=');
        std::string name, value;
        if (!Unescape(part.substr(0, eq), name))
            return fail(fmt::format("'{}' is not a well-formed address option", part));
        if (eq != std::string_view::npos && !Unescape(part.substr(eq + 1), value))
            return fail(
                fmt::format("{}: the value is not well-formed (a '%' must start two hex digits)", name));
        auto known = Known().find(name);
        if (known == Known().end())
            return fail(
                fmt::format("unknown option '{}' (a page takes seed, fixed-dt, device, autoplay, stages, "
                            "input, debug, trace)",
                            name));
        if (known->second == Kind::Flag) {
            if (eq != std::string_view::npos && !value.empty() && value != "1" && value != "true")
                return fail(fmt::format("{}: takes no value, or 1 or true ('{}' given)", name, value));
        } else if (eq == std::string_view::npos || value.empty()) {
            return fail(fmt::format("{}: needs a value ({}=...)", name, name));
        }
        if (name == "trace" && value != "console")
            return fail(fmt::format(
                "trace: a page writes its trace to the console only (trace=console; '{}' given)", value));
        // Dropping the earlier entry also moves the option to its latest position, which matters
        // for the debug flags: 'debug&no-debug&debug' becomes '--no-debug --debug', and debug ends
        // up on.
        std::erase_if(given, [&](const auto& g) { return g.first == name; });
        given.emplace_back(std::move(name), std::move(value));
    }
    for (auto& [name, value] : given) {
        if (Known().at(name) == Kind::Flag) {
            r.args.push_back("--" + name);
        } else if (name == "trace") {
            r.args.insert(r.args.end(), {"--trace", "-"});
        } else if (name == "input") {
            // The URL goes to the caller; the parser gets the path of the local file instead.
            r.inputUrl = value;
            r.args.insert(r.args.end(), {"--input", inputFile});
        } else {
            r.args.insert(r.args.end(), {"--" + name, value});
        }
    }
    return r;
}

std::string PageMessage(const std::string& parseError) {
    std::string line = parseError.substr(0, parseError.find('\n'));
    if (line.rfind("plume: ", 0) == 0) line.erase(0, 7);
    // Option names as the address spells them.
    for (size_t at = line.find("--"); at != std::string::npos; at = line.find("--", at + 1))
        if (at == 0 || line[at - 1] == ' ') line.erase(at, 2);
    return line;
}

}  // namespace Plume::App
