/*
 * Turns a command into a request that is ready to send, and a finished web request into a stored
 * response body or an error. The request constructor fills in and encodes the command's body once
 * and keeps the URL, bytes and headers. The response constructor reads the result header first and
 * then runs the decoder, whose failure replaces an error found earlier. Encoding and decoding
 * failures end in Exception, which has to be looked at before the other members are used.
 */
#include "lib/network/NetworkRequest.h"

#include <charconv>

#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/core/SecretMask.h"
#include "lib/network/NetworkLog.h"

namespace Zelk::Network {

namespace {
// Changes ASCII letters only and so does not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}
}  // namespace

std::string NetworkRequest::MakeUrl(const std::string& baseApiUrl, const std::string& apiName) {
    return Lower(Lower(baseApiUrl) + apiName + "/");
}

// Url is built from the member Command, because the parameter has been moved from by then. Command
// must therefore be initialized before Url.
NetworkRequest::NetworkRequest(std::shared_ptr<CommandBase> command,
                               IRequestEncoder<CommandBase::RequestBodyBase>* encoder,
                               const std::string& baseApiUrl)
    : Command(std::move(command)), Url(MakeUrl(baseApiUrl, Command->ApiName())) {
    try {
        Command->Request().SetRequired();
        if (!encoder) throw std::runtime_error("the network manager has no request encoder");
        HttpDataPtr data = encoder->Encode(Command->Request());
        // The text form is the JSON before encryption: passwords in it must not reach the log.
        NetworkLog::Format("Request: {0}", SecretMask::MaskJsonText(data->ToString()));
        Body = data->GetBody();
        Headers = data->GetHeaders();
    } catch (const NetworkException& e) {
        Exception = e;
    } catch (const std::exception& e) {
        // The command sees just Unknown; the text of the cause goes to the error log.
        Exception = NetworkException(ClientErrorType::Unknown);
        ZelkDebug::LogError(e.what());
    }
    if (Exception) return;
    NetworkLog::AddLine();
    NetworkLog::Add("Request");
    NetworkLog::AddLine();
    NetworkLog::Format("URL: {0}", Url);
    for (const auto& [name, value] : Headers.Fields()) NetworkLog::Add(SecretMask::HeaderLine(name, value));
    NetworkLog::AddLine();
}

std::optional<int> NetworkResponse::ParseResult(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars does not accept a leading plus, so it is removed here: " +20001 " gives 20001.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects overflow as well as trailing characters, so "12x" is no result rather than 12.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

NetworkResponse::NetworkResponse(const Engine::Web::WebRequest& www, CommandBase& command,
                                 const ResponseContext& context) {
    HttpDataPtr data = HttpData::Share(HttpData::FromWWW(www));
    if (!www.HeadersReceived()) {
        Exception = NetworkException(ClientErrorType::WWW);
        return;
    }
    std::optional<NetworkException> found;
    // Result is an optional, so a parsed 0 counts as present. A header that cannot be parsed is
    // treated like a missing one.
    if (const auto header = data->GetHeaders().Find(ResultHeader);
        header && (Result = ParseResult(*header))) {
        if (*Result != 0) {
            found = NetworkException(*Result);
        } else if (!www.Error().empty()) {
            NetworkLog::Error(www.Error());
            found = NetworkException(ClientErrorType::WWW);
        }
    } else {
        found = NetworkException(ClientErrorType::InvalidResponseHeader);
    }

    // An answer with an error code is decoded too, since its body holds the message for that
    // error.
    bool decode = true;
    if (found && found->ErrorLevel() == ErrorLevel::BreakSharedKey) {
        // The result header is not signed: only an answer signed with the initial key may end the
        // session, or anyone on the path could log the player out.
        try {
            ResponseDecorder::CheckHashSHA256(data, context.initialSharedKey);
            if (context.refreshActivity) context.refreshActivity();
        } catch (const NetworkException& e) {
            found = e;
            decode = false;
        }
    }
    bool stored = false;
    if (decode) {
        try {
            if (!context.decoder) throw NetworkException(ClientErrorType::Unknown);
            DecodedDataPtr decoded = context.decoder->Decode(data);
            command.SetResponseBody(*decoded);
            stored = command.ResponseBase() != nullptr;
        } catch (const NetworkException& e) {
            found = e;
        } catch (const std::exception&) {
            found = NetworkException(ClientErrorType::FailedParse);
        }
    }
    // Only this answer's message: a body kept from an earlier attempt would mislabel the failure.
    if (found && stored) found->SetMessage(command.ResponseBase()->message);
    Exception = std::move(found);
}

}  // namespace Zelk::Network
