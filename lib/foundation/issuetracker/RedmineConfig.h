#pragma once
#include <string>

#include "engine/core/ScriptableObject.h"

namespace Zelk::Redmine {

// Where the issue tracker is: resources/Zelk.Redmine.Config.json,
// {"type": "Zelk.Redmine.RedmineConfig", "fields": {"protocol": "https", "hostName": "...", "projectId": 1}}.
// The host name may carry a port and a path ("127.0.0.1:3000/redmine"). Owned by the asset database.
class RedmineConfig : public Engine::ScriptableObject {
    ENGINE_TYPE(RedmineConfig, Engine::ScriptableObject, "Zelk.Redmine.RedmineConfig")

public:
    static constexpr const char* ConfigName = "Zelk.Redmine.Config";
    // The environment variable that holds the developer's API access key.
    static constexpr const char* AccessKeyVariable = "ZELK_REDMINE_KEY";

    // The asset, loaded by ConfigName at every call; null (logged by the loader) when missing.
    static RedmineConfig* Instance();

    const std::string& Protocol() const { return protocol; }
    const std::string& HostName() const { return hostName; }
    int ProjectId() const { return projectId; }
    // The API access key from the developer's environment; "" when unset. A secret: never logged.
    static std::string AccessKey();

    void Serialize(Engine::Archive& ar) override;

private:
    std::string protocol = "https";
    std::string hostName = "redmine.example.com";
    int projectId = 1;
};

}  // namespace Zelk::Redmine
