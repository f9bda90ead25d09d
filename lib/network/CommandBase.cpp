#include "lib/network/CommandBase.h"

#include "engine/base/CallbackGuard.h"
#include "engine/base/Log.h"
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

NetworkException CommandBase::NotSharedError() const {
    NetworkException e(ClientErrorType::Unknown);
    e.SetMessage(ApiName() + " was not made with std::make_shared: it cannot be queued");
    return e;
}

void CommandBase::QueueOnNextFrame() {
    // The pending handler owns the command until it is queued, as the queue does after.
    std::shared_ptr<CommandBase> self = weak_from_this().lock();
    if (!self) {
        // A command on the stack (or in another owner) may be gone before the next frame: its
        // failure is told now, to the error callback it was given, never thrown at the caller.
        const NetworkException e = NotSharedError();
        Engine::Log::Errorf("NetworkManager: {}", e.Message());
        Engine::RunGuarded(
            [&] {
                if (errorEvent) errorEvent(e);
            },
            [&] { return "NetworkManager: the error callback of " + ApiName(); });
        return;
    }
    NetworkManager::InitializedEvent().Add([self] { NetworkManager::Request(self); });
}

}  // namespace Zelk::Network
