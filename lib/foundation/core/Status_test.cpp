/*
 * Checks that each factory sets its code, keeps its context and yields the expected text, and that
 * ok statuses carry none.
 */
#include "lib/foundation/core/Status.h"

#include <gtest/gtest.h>

namespace Zelk {
namespace {

TEST(StatusTest, CodeContextAndText) {
    // A default-constructed status is already ok, which is what Ok() returns.
    EXPECT_TRUE(Status().ok());
    EXPECT_EQ(Status::Ok().ToString(), "OK");
    EXPECT_TRUE(Status::Ok().context().empty());
    struct Case {
        Status status;
        Status::Code code;
        const char* text;
    } cases[] = {
        {Status::NotFound("no entry"), Status::Code::NotFound, "Not found: no entry"},
        {Status::Corruption("bad Base64"), Status::Code::Corruption, "Corruption: bad Base64"},
        {Status::InvalidArgument("key of 3 bytes"), Status::Code::InvalidArgument,
         "Invalid argument: key of 3 bytes"},
        {Status::IOError("disk full"), Status::Code::IOError, "IO error: disk full"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.status.ok());
        EXPECT_EQ(c.status.code(), c.code);
        EXPECT_EQ(c.status.ToString(), c.text);
        // Status is a plain value: the copy has its own context string, equal to the original's.
        Status copy = c.status;
        EXPECT_EQ(copy.context(), c.status.context());
    }
}

}  // namespace
}  // namespace Zelk
