#pragma once
#include <string>

#include "lib/network/CommandBase.h"

namespace Zelk::Network {

// The three commands that open a session with the game server. Their JSON bodies:
//   gate/open, user/entry: {"api":{"atime","platform","cver","uuid"},"user":{}}
//   user/login:            {"api":{"atime","platform","cver"},"user":{"uid","pwd"}}
// and answers {"timestamp","message","data":{"sessionid","shared_key","uid","pwd","url_update",...}}.

struct DeviceApiData : CommandBase::ApiBase {
    // The saved device identifier, set at construction.
    DeviceApiData();
    std::string uuid;
    void Serialize(Engine::Archive& ar) override;
};
struct PlainApiData : CommandBase::ApiBase {};
struct EmptyUserData : CommandBase::UserBase {};
struct PlainResponseData : CommandBase::ResponseDataBase {};

struct GateOpenData : CommandBase::ResponseDataBase {
    std::string ep_api;
    std::string ep_res;
    std::string ep_webview;
    std::string res_ver;
    std::string manifest_ver;
    const std::string& EpApi() const { return ep_api; }
    const std::string& EpRes() const { return ep_res; }
    const std::string& EpWebview() const { return ep_webview; }
    const std::string& ResVer() const { return res_ver; }
    const std::string& ManifestVer() const { return manifest_ver; }
    void Serialize(Engine::Archive& ar) override;
};

// "gate/open": the server's endpoints and versions for this device.
class GateOpen : public CommandOf<RequestBodyOf<DeviceApiData, EmptyUserData>, ResponseBodyOf<GateOpenData>> {
public:
    static constexpr const char* Api = "gate/open";
    GateOpen() : CommandOf(Api) {}
};

// "user/entry": registers the device; the answer carries the new account (uid, pwd).
class UserEntry
    : public CommandOf<RequestBodyOf<DeviceApiData, EmptyUserData>, ResponseBodyOf<PlainResponseData>> {
public:
    static constexpr const char* Api = "user/entry";
    UserEntry() : CommandOf(Api) {}
};

struct LoginUserData : CommandBase::UserBase {
    std::string uid;
    std::string pwd;
    // Copies the saved account in, whatever was set by hand.
    void SetRequired() override;
    void Serialize(Engine::Archive& ar) override;
};

// "user/login": logs in with the saved account.
class UserLogin
    : public CommandOf<RequestBodyOf<PlainApiData, LoginUserData>, ResponseBodyOf<PlainResponseData>> {
public:
    static constexpr const char* Api = "user/login";
    UserLogin() : CommandOf(Api) {}
    // A body holding a ready user block (its values are replaced by the saved ones at execution).
    explicit UserLogin(LoginUserData user) : CommandOf(Api, std::make_unique<RequestBody>(std::move(user))) {}
};

}  // namespace Zelk::Network
