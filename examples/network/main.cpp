// zelk-example-network: gate/open, user/entry and user/login sent to a zelk-devserver through
// Zelk's NetworkManager, the commands' states and the session activity shown as they change
// (NetworkDemo). Exit 0 when every command succeeded, 1 otherwise, 2 usage.
//   zelk-example-network [--server URL] [--data-dir DIR] [--headless] [--frames N] [--screenshot F]
// Headless without --frames, it quits once the commands are done.
#include <cstdio>
#include <string>

#include "engine/core/AssetDatabase.h"
#include "engine/platform/FileUtil.h"
#include "examples/common/ExampleHost.h"
#include "examples/network/NetworkDemo.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/save/SaveKey.h"
#include "lib/network/NetworkManager.h"

namespace {
using namespace Zelk::Network;

// The shipped configuration, pointed at `server` when one is given; null with the reason printed.
std::unique_ptr<NetworkConfig> LoadConfig(const std::string& server) {
    const std::string path =
        Engine::AssetDatabase::FullPath(std::string("resources/") + NetworkConfig::ConfigName + ".json");
    std::string text, why;
    std::error_code ec;
    if (!Engine::FileUtil::ReadFile(path, text, ec)) {
        std::fprintf(stderr, "zelk-example-network: cannot read %s: %s\n", path.c_str(),
                     ec.message().c_str());
        return nullptr;
    }
    std::unique_ptr<NetworkConfig> config = NetworkConfig::FromJson(text, &why);
    if (config && !server.empty() && !config->OverrideServer(server, &why)) config.reset();
    if (config) {
        try {
            config->CurrentNetworkSettings();
        } catch (const NetworkConfigError& e) {
            why = e.what();
            config.reset();
        }
    }
    if (!config) std::fprintf(stderr, "zelk-example-network: %s\n", why.c_str());
    return config;
}
}  // namespace

int main(int argc, char** argv) {
    Examples::ExampleHost host("zelk-example-network");
    CLI::App app{"Session commands against zelk-devserver, with the activity shown as it changes."};
    app.set_help_flag("-h,--help", "print this help and exit");
    std::string server;
    app.add_option("--server", server,
                   "the server's base URL, http://HOST:PORT/ (default: the configuration's)");
    host.AddOptions(app);
    if (int code = host.Parse(app, argc, argv); code != 0 || app.get_help_ptr()->count()) return code;
    Examples::NetworkDemo::SetQuitWhenDone(host.Headless() && !host.FramesGiven());
    bool configured = false;
    const int code = host.Run([&] {
        // The device identity is an encrypted save record, keyed by this program's own configuration.
        Zelk::SaveKey::SetProvider([] {
            auto* basic = Zelk::BasicConfig::Instance();
            return basic ? basic->EncryptHashKey() : std::string();
        });
        if (auto config = LoadConfig(server)) {
            NetworkManager::SetConfig(std::move(config));
            configured = true;
        } else {
            Engine::Host::RequestStop();
        }
    });
    if (!configured) return 1;
    if (code != 0) return code;
    return Examples::NetworkDemo::AllSucceeded() ? 0 : 1;
}
