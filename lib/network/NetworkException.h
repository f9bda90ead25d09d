#pragma once
#include <exception>
#include <string>

#include "lib/network/NetworkTypes.h"

namespace Zelk::Network {

// Every failure of a command, found by the client or reported by the server, classified by its
// error level. Reaches the command's callbacks; never thrown at the caller of the framework (the
// encoder and decoder stages throw it inside, where the manager catches it).
class NetworkException : public std::exception {
public:
    // Level None, type Unknown, id -1, no message.
    NetworkException();
    // A client-side failure: level Warning for Timeout and WWW, Critical otherwise; ErrorId is the
    // type's value. Writes the type's name to the current network log as an error line.
    explicit NetworkException(Network::ClientErrorType errorType);
    // A server result code: level = code / 10000 (truncated); a code from -9999 to 9999 is level
    // Critical with type Unknown; other codes have type None. ErrorId is the code. Logs nothing.
    explicit NetworkException(int serverErrorId);

    Network::ErrorLevel ErrorLevel() const { return errorLevel; }
    Network::ClientErrorType ClientErrorType() const { return clientErrorType; }
    int ErrorId() const { return errorId; }
    // The server's message for this failure (empty unless a response carried one).
    const std::string& Message() const { return message; }
    void SetMessage(std::string text) { message = std::move(text); }
    // The message, or the type's name and the id when there is none ("Timeout (1)").
    const char* what() const noexcept override;

    // Levels with a member are 1..9; everything else is handled like None (WarningHandler).
    static bool HasLevelMember(Network::ErrorLevel level);

private:
    std::string message;
    Network::ErrorLevel errorLevel = Network::ErrorLevel::None;
    Network::ClientErrorType clientErrorType = Network::ClientErrorType::Unknown;
    int errorId = -1;
    mutable std::string whatText;
};

}  // namespace Zelk::Network
