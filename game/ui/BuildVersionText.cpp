/*
 * At start, writes the bundle version and build number into the object's text when the config is
 * in debug mode; otherwise, or when there is no config, it destroys the whole object.
 */
#include "game/ui/BuildVersionText.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/config/PluginManager.h"

namespace Plume {

ENGINE_REGISTER_TYPE(BuildVersionText)

std::string BuildVersionText::VersionString(const std::string& bundleVersion,
                                            const std::string& buildNumber) {
    return "Ver." + bundleVersion + "(#" + buildNumber + ")";
}

void BuildVersionText::Start() {
    Zelk::BasicConfig* config = Zelk::BasicConfig::Instance();
    if (!config || !config->IsDebugMode()) {
        Engine::Object::Destroy(gameObject());
        return;
    }
    // The label must sit on this same object; without one nothing is written.
    if (auto* label = GetComponent<Engine::UI::Text>())
        label->text = VersionString(Zelk::PluginManager::GetBundleVersion(), config->BuildNumber());
}

}  // namespace Plume
