#include "lib/foundation/issuetracker/RedmineConfig.h"

#include <cstdlib>

#include "engine/core/Resources.h"
#include "engine/core/Serialize.h"

namespace Zelk::Redmine {

ENGINE_REGISTER_TYPE(RedmineConfig)

RedmineConfig* RedmineConfig::Instance() {
    return Engine::Resources::Load<RedmineConfig>(ConfigName);
}

std::string RedmineConfig::AccessKey() {
    const char* key = std::getenv(AccessKeyVariable);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    return key ? key : "";
}

void RedmineConfig::Serialize(Engine::Archive& ar) {
    ScriptableObject::Serialize(ar);
    ar.Field("protocol", protocol);
    ar.Field("hostName", hostName);
    ar.Field("projectId", projectId);
}

}  // namespace Zelk::Redmine
