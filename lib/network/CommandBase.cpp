#include "lib/network/CommandBase.h"

#include "lib/network/NetworkManager.h"

namespace Zelk::Network {

CommandBase::ApiBase::ApiBase()
    : atime(NetworkManager::ActionTime()),
      platform(NetworkManager::PlatformValue()),
      cver(NetworkManager::ClientVersion()) {}

void CommandBase::ApiBase::Serialize(Engine::Archive& ar) {
    ar.Field("atime", atime);
    ar.Field("platform", platform);
    ar.Field("cver", cver);
}

void CommandBase::RequestBodyBase::SetRequired() {
    RenewApi();
    if (UserBase* user = User()) user->SetRequired();
}

void CommandBase::ResponseDataBase::Serialize(Engine::Archive& ar) {
    ar.Field("sessionid", sessionid);
    ar.Field("shared_key", shared_key);
    ar.Field("uid", uid);
    ar.Field("pwd", pwd);
    ar.Field("url_update", url_update);
}

void CommandBase::ResponseBodyBase::Serialize(Engine::Archive& ar) {
    ar.Field("timestamp", timestamp);
    ar.Field("message", message);
}

std::string CommandBase::RequestJson() {
    request->SetRequired();
    return Engine::JsonUtility::ToJson(*request);
}

bool CommandBase::SetRequestJson(std::string_view json) {
    return Engine::JsonUtility::FromJsonOverwrite(json, *request);
}

void CommandBase::Play(SucceededDelegate succeeded, ErrorDelegate error,
                       ResourceVersionDelegate resourceVersion) {
    static const CriticalDelegate doNothing = [] {};
    succeededEvent = std::move(succeeded);
    errorEvent = std::move(error);
    resourceVersionEvent = std::move(resourceVersion);
    criticalEvent = doNothing;
    QueueOnNextFrame();
}

void CommandBase::QueueOnNextFrame() {
    // The pending handler owns the command until it is queued, as the queue does after.
    std::shared_ptr<CommandBase> self = shared_from_this();
    NetworkManager::InitializedEvent().Add([self] { NetworkManager::Request(self); });
}

}  // namespace Zelk::Network
