// zelk-consumer: an application of its own on the installed Zelk package. A headless engine loads
// the program's one scene, whose component counts the program's runs in an encrypted save record
// (Zelk's JsonSaveData, keyed by the Zelk.Basic.Config of the program's own assets), prints the
// count and quits. Exit 0 when the record was saved, 1 otherwise.
#include <cstdio>
#include <filesystem>

#include "engine/core/Component.h"
#include "engine/core/Serialize.h"
#include "engine/host/Host.h"
#include "engine/platform/Application.h"
#include "engine/platform/InstallLayout.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/save/JsonSaveData.h"
#include "lib/foundation/save/SaveKey.h"

namespace Consumer {

int exitCode = 1;

// How often the program ran, kept across runs.
class Visits : public Zelk::JsonSaveData<Visits> {
public:
    static constexpr const char* TypeFullName = "Consumer.Visits";
    int count = 0;
    void Serialize(Engine::Archive& ar) { ar.Field("count", count); }
};

// The scene's one component (scenes/Consumer.json names it by its type name).
class VisitCounter : public Engine::Behaviour {
    ENGINE_TYPE(VisitCounter, Engine::Behaviour, "Consumer.VisitCounter")

public:
    void Start() override {
        Visits visits = Visits::Load();
        ++visits.count;
        if (visits.Save()) {
            std::printf("zelk-consumer: visit %d\n", visits.count);
            exitCode = 0;
        } else {
            std::fprintf(stderr, "zelk-consumer: the visit record could not be saved\n");
        }
        Engine::Application::Quit();
    }
};
ENGINE_REGISTER_TYPE(VisitCounter)

}  // namespace Consumer

int main() {
    // Folders of its own ($XDG_DATA_HOME/zelk-consumer), assets beside the program.
    Engine::Application::SetProductName("zelk-consumer");
    const std::string assets = Engine::InstallLayout::AssetsFolder("zelk-consumer", "ZELK_CONSUMER_ASSETS");
    if (std::error_code ec; !std::filesystem::is_directory(assets, ec)) {
        std::fprintf(stderr, "zelk-consumer: %s\n",
                     Engine::InstallLayout::DescribeMissing(assets, "ZELK_CONSUMER_ASSETS").c_str());
        return 1;
    }
    Zelk::SaveKey::SetProvider([] {
        auto* config = Zelk::BasicConfig::Instance();
        return config ? config->EncryptHashKey() : std::string();
    });
    Engine::HostOptions host;
    host.headless = true;
    host.render = false;
    host.frames = 30;  // a safety stop: the component quits on its first frame
    host.assetsRoot = assets;
    if (Engine::Host::Run(host) != 0) return 1;
    return Consumer::exitCode;
}
