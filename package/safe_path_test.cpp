/*
 * Runs a table of names through WhyNameIsNotPortable and compares the exact reason, or null for a
 * name that is fine.
 */
#include <gtest/gtest.h>

#include "package/safe_path.h"

TEST(WhyNameIsNotPortable, NamesWindowsCannotHold)
{
    // "CONSOLE" shows that a reserved name must match the whole stem, not just begin it. "con."
    // breaks two rules and pins their order: the trailing dot is reported before the device name.
    // The accented name holds bytes above 127, which must not pass for control characters.
    struct Case {
        std::string name;
        const char* why;  // null: fine
    } cases[] = {
        {"readme.txt", nullptr},
        {"My App", nullptr},
        {"caf\xC3\xA9", nullptr},
        {"CONSOLE", nullptr},
        {"con.", "ends in a dot or blank"},
        {"", "empty name"},
        {"a\\b", "holds a separator"},
        {"a/b", "holds a separator"},
        {"a:b", "character not allowed in Windows names"},
        {"what?", "character not allowed in Windows names"},
        {"tab\there", "control character"},
        {"trailing.", "ends in a dot or blank"},
        {"trailing ", "ends in a dot or blank"},
        {".", "ends in a dot or blank"},
        {"..", "ends in a dot or blank"},
        {"CON", "reserved device name"},
        {"nul.txt", "reserved device name"},
        {"Com1", "reserved device name"},
        {"lpt9.tar.gz", "reserved device name"},
    };
    for (const Case& c : cases) {
        const char* why = WhyNameIsNotPortable(c.name.data(), (uint32_t)c.name.size());
        if (c.why)
            EXPECT_STREQ(why, c.why) << c.name;
        else
            EXPECT_EQ(why, nullptr) << c.name;
    }
}
