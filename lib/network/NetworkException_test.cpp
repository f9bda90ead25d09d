/*
 * Checks how NetworkException classifies a failure, which handler event the resulting level
 * selects, and what reaches the network log. The last test also works on process-wide state, the
 * debug-mode override and the list of logs, so it clears both at its end.
 */
#include "lib/network/NetworkException.h"

#include <gtest/gtest.h>

#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/network/NetworkErrorHandler.h"
#include "lib/network/NetworkLog.h"
#include "lib/network/SessionCommands.h"

namespace Zelk::Network {
namespace {

// Dividing by 10000 truncates toward zero: 85000 gives 8, 19999 gives 1 and -20000 gives -2. 9999
// and -9999 would give 0, so those rows pin the special case that makes such codes level 2,
// Critical.
TEST(NetworkExceptionTest, ServerCodesGiveTheirLevel) {
    struct Case {
        int code;
        int level;
        ClientErrorType type;
    } cases[] = {
        {9999, 2, ClientErrorType::Unknown}, {-9999, 2, ClientErrorType::Unknown},
        {1, 2, ClientErrorType::Unknown},    {10000, 1, ClientErrorType::None},
        {19999, 1, ClientErrorType::None},   {20001, 2, ClientErrorType::None},
        {85000, 8, ClientErrorType::None},   {99999, 9, ClientErrorType::None},
        {100000, 10, ClientErrorType::None}, {-20000, -2, ClientErrorType::None},
    };
    for (const auto& c : cases) {
        NetworkException e(c.code);
        EXPECT_EQ(c.level, static_cast<int>(e.ErrorLevel())) << c.code;
        EXPECT_EQ(c.type, e.ClientErrorType()) << c.code;
        EXPECT_EQ(c.code, e.ErrorId());
    }
    // Levels -2 and 10 lie outside 1..9, so both fall back to the warning event. Addresses are
    // compared because For returns a reference to one of the static events.
    EXPECT_EQ(&NetworkErrorHandler::WarningHandler,
              &NetworkErrorHandler::For(NetworkException(-20000).ErrorLevel()));
    EXPECT_EQ(&NetworkErrorHandler::WarningHandler,
              &NetworkErrorHandler::For(NetworkException(100000).ErrorLevel()));
    EXPECT_EQ(&NetworkErrorHandler::BreakSharedKeyHandler,
              &NetworkErrorHandler::For(NetworkException(85000).ErrorLevel()));
}

TEST(NetworkExceptionTest, ClientTypesAreWarningsOnlyForTimeoutAndWWW) {
    const NetworkException none;
    EXPECT_EQ(ErrorLevel::None, none.ErrorLevel());
    EXPECT_EQ(ClientErrorType::Unknown, none.ClientErrorType());
    EXPECT_EQ(-1, none.ErrorId());
    EXPECT_EQ("", none.Message());
    // Relies on the enum running from 0 without gaps and ending with Unknown; a type placed after
    // Unknown would not be covered.
    for (int t = 0; t <= static_cast<int>(ClientErrorType::Unknown); ++t) {
        const auto type = static_cast<ClientErrorType>(t);
        NetworkException e(type);
        const bool warning = type == ClientErrorType::Timeout || type == ClientErrorType::WWW;
        EXPECT_EQ(warning ? ErrorLevel::Warning : ErrorLevel::Critical, e.ErrorLevel()) << ToString(type);
        EXPECT_EQ(t, e.ErrorId());
    }
    NetworkException m(ClientErrorType::Timeout);
    EXPECT_STREQ("Timeout (1)", m.what());
    m.SetMessage("server says no");
    EXPECT_STREQ("server says no", m.what());
}

TEST(NetworkExceptionTest, AClientTypeIsWrittenToTheCurrentNetworkLog) {
    BasicConfig::SetDebugModeOverride(true);
    NetworkLog::Clear();
    NetworkException before(ClientErrorType::Timeout);  // no log yet: nothing happens
    EXPECT_TRUE(NetworkLog::LogIndexes().empty());
    GateOpen command;
    // Two logs of one name tell the lookups apart: GetLog finds the first, which stays empty,
    // while Current is the second, where the error line lands. The server code 20001 adds nothing
    // to it.
    NetworkLog::Start(command);
    NetworkLog::Start(command);
    NetworkException{ClientErrorType::FailedDecrypt};  // braces: parens would declare a variable
    NetworkException{20001};
    EXPECT_EQ((std::vector<std::string>{"gate/open", "gate/open"}), NetworkLog::LogIndexes());
    EXPECT_EQ("", NetworkLog::GetLog("gate/open"));  // the first of the two
    EXPECT_EQ("<color=red>FailedDecrypt</color>", NetworkLog::Current()->LogString());
    EXPECT_EQ("", NetworkLog::GetLog("user/entry"));
    NetworkLog::Clear();
    BasicConfig::SetDebugModeOverride(std::nullopt);
}

}  // namespace
}  // namespace Zelk::Network
