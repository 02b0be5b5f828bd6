#include "install/registry_text.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

TEST(RegistryText, NeedsRoomForTerminator)
{
    char buffer[8];
    memcpy(buffer, "C:\\PF##", 7);
    EXPECT_TRUE(TerminateRegistryText(buffer, sizeof buffer, 4));
    EXPECT_STREQ(buffer, "C:\\P");

    memcpy(buffer, "abcdefg", 8);  // stored with its terminator, filling the buffer
    EXPECT_TRUE(TerminateRegistryText(buffer, sizeof buffer, 8));
    EXPECT_STREQ(buffer, "abcdefg");

    memset(buffer, 'x', sizeof buffer);  // stored without one: cannot be used
    EXPECT_FALSE(TerminateRegistryText(buffer, sizeof buffer, 8));

    memcpy(buffer, "C:\\P\0junk", 8);  // the text ends at its first zero byte
    EXPECT_TRUE(TerminateRegistryText(buffer, sizeof buffer, 8));
    EXPECT_STREQ(buffer, "C:\\P");
}

}  // namespace
