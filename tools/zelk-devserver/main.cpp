// zelk-devserver --config F [--port P] [--fault MODE] [--log F]
// A loopback game server that speaks the command protocol, for development and tests.
#include <signal.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "engine/platform/FileUtil.h"
#include "lib/network/NetworkConfig.h"
#include "lib/network/NetworkKeys.h"
#include "tools/zelk-devserver/DevServer.h"

namespace {
using namespace Zelk::Network;
using namespace Zelk::Network::Dev;

// Returns 1 instead of exiting, so callers can write return Fail(...). Code 1 is for a bad
// configuration or a failed start; usage errors return 2.
int Fail(const std::string& message) {
    std::fprintf(stderr, "zelk-devserver: %s\n", message.c_str());
    return 1;
}

// The port of a loopback host name ("127.0.0.1:8765"), or 0.
int PortOfHost(const std::string& host) {
    const size_t colon = host.rfind(':');
    if (colon == std::string::npos) return 0;
    const std::string name = host.substr(0, colon);
    if (name != "127.0.0.1" && name != "localhost") return 0;
    const std::string digits = host.substr(colon + 1, host.find('/', colon) - colon - 1);
    // At most five digits keeps std::stoi from overflowing; 65536 to 99999 get through here and
    // are turned into 0 at the end.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int port = std::stoi(digits);
    return port <= 65535 ? port : 0;
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "A loopback game server that speaks the command protocol (gate/open, user/entry, user/login, echo)."};
    app.set_version_flag("--version", "zelk-devserver 1.0.0");
    std::string configPath, portText, faultText = "none", logPath;
    app.add_option("--config", configPath, "Network configuration file (shape of Zelk.Network.Config)")
        ->required();
    app.add_option("--port", portText,
                   "Port on 127.0.0.1 (default: the configured host's port, else a free one)");
    app.add_option("--fault", faultText,
                   "delay:S, stall, drop, badhash, nohash, notgzip, bomb, result:N, flaky or breakkey");
    app.add_option("--log", logPath, "Append a JSON line per request to this file (default: stderr)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version arrive here as exceptions too, with exit code 0; every other parse
        // error becomes 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    std::string why;
    const std::optional<DevFault> fault = DevFault::Parse(faultText, &why);
    if (!fault) {
        std::fprintf(stderr, "zelk-devserver: --fault: %s\nRun with --help for more information.\n",
                     why.c_str());
        return 2;
    }
    // -1 means --port was not given. An explicit --port 0 must stay distinct, as it asks for a
    // free port even when the configuration names one.
    int port = -1;
    if (!portText.empty()) {
        // The length and digit tests must come first: std::stoi throws on text without a number or
        // out of range.
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(portText) > 65535) {
            std::fprintf(
                stderr,
                "zelk-devserver: --port: '%s' is not a port number\nRun with --help for more information.\n",
                portText.c_str());
            return 2;
        }
        port = std::stoi(portText);
    }

    std::string text;
    std::error_code ec;
    if (!Engine::FileUtil::ReadFile(configPath, text, ec))
        return Fail("cannot read " + configPath + ": " + ec.message());
    std::unique_ptr<NetworkConfig> config = NetworkConfig::FromJson(text, &why);
    if (!config) return Fail(configPath + ": " + why);
    DevServerOptions options;
    try {
        options.initialSharedKey = config->InitialSharedKey();
        if (port < 0) port = PortOfHost(config->HostName());
    } catch (const NetworkConfigError& e) {
        return Fail(configPath + ": " + e.what());
    }
    if (!NetworkKeys::AesKey(options.initialSharedKey)) {
        return Fail(configPath + ": the initial shared key must be at least 32 ASCII characters");
    }
    // 0 here, from --port 0 or from a host that is not loopback, lets the server take a free port.
    options.port = port;
    options.fault = *fault;
    options.logPath = logPath;
    if (logPath.empty())
        options.logSink = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };

    // Wait for SIGINT or SIGTERM on this thread: block them before the server starts its own.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so the server's threads leave
    // these signals to sigwait. One that arrives during Start stays pending until then.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    DevServer server(options);
    if (!server.Start(&why)) return Fail(why);
    std::printf("listening %s\n", server.BaseUrl().c_str());
    // A piped stdout is buffered in full, so without the flush a parent waiting for this line
    // would hang.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}
