/*
 * Classifies a failure from either a client error type or a server code, fixing the level that
 * later selects the handler and decides whether a retry is allowed.
 */
#include "lib/network/NetworkException.h"

#include "lib/network/NetworkLog.h"

namespace Zelk::Network {

NetworkException::NetworkException() = default;

NetworkException::NetworkException(Network::ClientErrorType errorType)
    : errorLevel(errorType == Network::ClientErrorType::Timeout || errorType == Network::ClientErrorType::WWW
                     ? Network::ErrorLevel::Warning
                     : Network::ErrorLevel::Critical),
      clientErrorType(errorType),
      errorId(static_cast<int>(errorType)) {
    NetworkLog::Error(ToString(errorType));
}

// Division truncates toward zero: 85000 gives level 8, 19999 gives 1 and -20000 gives -2. Codes
// from -9999 to 9999 would all give 0, so they are set apart as Critical.
NetworkException::NetworkException(int serverErrorId) : errorId(serverErrorId) {
    if (serverErrorId >= -9999 && serverErrorId <= 9999) {
        errorLevel = Network::ErrorLevel::Critical;
        clientErrorType = Network::ClientErrorType::Unknown;
    } else {
        errorLevel = static_cast<Network::ErrorLevel>(serverErrorId / 10000);
        clientErrorType = Network::ClientErrorType::None;
    }
}

const char* NetworkException::what() const noexcept {
    if (!message.empty()) return message.c_str();
    try {
        // The text is kept in a mutable member because the returned pointer must outlive this
        // call. Building it can throw, which noexcept forbids letting out.
        whatText = ToString(clientErrorType) + " (" + std::to_string(errorId) + ")";
        return whatText.c_str();
    } catch (...) {
        return "NetworkException";
    }
}

bool NetworkException::HasLevelMember(Network::ErrorLevel level) {
    const int v = static_cast<int>(level);
    return v >= 1 && v <= 9;
}

}  // namespace Zelk::Network
