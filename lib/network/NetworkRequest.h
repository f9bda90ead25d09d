#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/web/WebRequest.h"
#include "lib/network/CommandBase.h"
#include "lib/network/HttpData.h"
#include "lib/network/NetworkException.h"
#include "lib/network/RequestEncoder.h"

namespace Zelk::Network {

// One execution of a command: its body completed (SetRequired) and encoded once, so that every
// retry sends the same bytes and headers.
class NetworkRequest {
public:
    // `encoder` may be null (the manager could not start): the request then carries Unknown.
    NetworkRequest(std::shared_ptr<CommandBase> command,
                   IRequestEncoder<CommandBase::RequestBodyBase>* encoder, const std::string& baseApiUrl);

    std::shared_ptr<CommandBase> Command;
    Bytes Body;
    HeaderDictionary Headers;
    std::optional<NetworkException> Exception;
    // Lower case: the base URL, the API path and one slash.
    std::string Url;

    static std::string MakeUrl(const std::string& baseApiUrl, const std::string& apiName);
};

// What reading a response needs of the manager.
struct ResponseContext {
    IResponseDecoder* decoder = nullptr;
    // The configured initial key: a BreakSharedKey answer must verify under it.
    std::string initialSharedKey;
    // Drops the session (back to the initial key).
    std::function<void()> refreshActivity;
};

// Reads one finished exchange into the command: result header, signature, body.
class NetworkResponse {
public:
    NetworkResponse(const Engine::Web::WebRequest& www, CommandBase& command, const ResponseContext& context);

    // The failure found, or none on success.
    std::optional<NetworkException> Exception;
    // The result header when it parsed.
    std::optional<int> Result;

    // A decimal 32-bit integer with optional sign and surrounding blanks.
    static std::optional<int> ParseResult(std::string_view text);
    static constexpr const char* ResultHeader = "ZelkF_RESULT";
};

}  // namespace Zelk::Network
