// A game server's answer body through the standard response decoder (signature, gunzip, Base64,
// AES, JSON) into a command's response class. The first byte picks the signature: odd, the next
// 64 bytes are taken as the ZelkFHASH header as sent; even, the body is signed correctly so that
// the later stages see every input.
#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "lib/network/HttpData.h"
#include "lib/network/NetworkManager.h"
#include "lib/network/NetworkRequest.h"
#include "lib/network/SessionCommands.h"

namespace {
// The key the seed corpus was made with.
const std::string FuzzKey = "FuzzKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (Engine::Log::SetInfoToStderr(false), true);
    (void)ready;
    if (size == 0) return 0;
    using namespace Zelk::Network;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto headers = std::make_shared<HeaderDictionary>();
    std::string body = input;
    if (data[0] & 1) {
        headers->Add("ZelkFHASH", input.substr(0, 64));
        body = input.size() > 64 ? input.substr(64) : std::string();
    } else {
        headers->Add("ZelkFHASH", HttpData::Signature(FuzzKey, body));
    }
    (void)NetworkResponse::ParseResult(input.substr(0, 12));
    NetworkActivity activity(FuzzKey);
    ResponseDecoderPtr decoder = NetworkManager::BuildDecoder(activity);
    // Failures are NetworkExceptions; anything else escaping is a finding.
    try {
        GateOpen command;
        command.SetResponseBody(*decoder->Decode(std::make_shared<SimpleHttpData>(body, headers)));
        if (command.ResponseData()) (void)command.ResponseData()->EpApi().size();
    } catch (const NetworkException&) {
    }
    return 0;
}
