/*
 * Checks the command line parser and the message texts against literal expected results. The
 * parser is run over a table of whole command lines and then at the exact length limit of the log
 * path. The text tests compare composed messages, including one written to a field too small for
 * it.
 */
#include <gtest/gtest.h>

#include <string>

#include "uninstall/uninstall_command.h"
#include "uninstall/uninstall_text.h"

namespace {

TEST(ParseUninstallCommand, ReadsTheLogPathAsWindowsPassesIt)
{
    const struct {
        const char* line;
        bool ok;
        bool silent;
        const char* log;
    } cases[] = {
        {"C:\\WINDOWS\\tEvoUninstall.exe \"C:\\Program Files\\tEvo\\Demo\\uninstall.inf\"", true,
         false, "C:\\Program Files\\tEvo\\Demo\\uninstall.inf"},
        {"\"C:\\My Windows\\tEvoUninstall.exe\" \"C:\\Apps\\Demo\\uninstall.inf\"", true, false,
         "C:\\Apps\\Demo\\uninstall.inf"},
        {"tEvoUninstall.exe C:\\Program Files\\Demo\\uninstall.inf  ", true, false,
         "C:\\Program Files\\Demo\\uninstall.inf"},
        {"tEvoUninstall.exe /S \"C:\\Apps\\Demo\\uninstall.inf\"", true, true,
         "C:\\Apps\\Demo\\uninstall.inf"},
        {"tEvoUninstall.exe /s C:\\Apps\\Demo\\uninstall.inf", true, true,
         "C:\\Apps\\Demo\\uninstall.inf"},
        {"tEvoUninstall.exe \"C:\\Apps\\Demo\\uninstall.inf", true, false,
         "C:\\Apps\\Demo\\uninstall.inf"},
        {"tEvoUninstall.exe /Sx", true, false, "/Sx"},
        {"tEvoUninstall.exe", true, false, ""},
        {"tEvoUninstall.exe /S", true, true, ""},
        {"tEvoUninstall.exe \"\"", true, false, ""},
        {"", true, false, ""},
        {"tEvoUninstall.exe \"C:\\a\\uninstall.inf\" \"C:\\b\\uninstall.inf\"", false, false, ""},
    };
    for (const auto& c : cases) {
        UninstallCommand command;
        EXPECT_EQ(c.ok, ParseUninstallCommand(c.line, &command)) << c.line;
        // A refused line is checked for the refusal alone; its `silent` and `log` columns are not
        // compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(c.silent, command.silent) << c.line;
        EXPECT_EQ(c.log, std::string(command.logPath)) << c.line;
    }
}

TEST(ParseUninstallCommand, RefusesALogPathLongerThanAPathCanBe)
{
    UninstallCommand command;
    // "C:\" is 3 characters, so the whole is PATH_CAPACITY - 1 long: the most that leaves room for
    // the terminator. The extra "b" below makes it PATH_CAPACITY, which is refused.
    std::string longest = "C:\\" + std::string(PATH_CAPACITY - 4, 'a');
    EXPECT_TRUE(ParseUninstallCommand(("x \"" + longest + "\"").c_str(), &command));
    EXPECT_EQ(longest, command.logPath);
    EXPECT_FALSE(ParseUninstallCommand(("x \"" + longest + "b\"").c_str(), &command));
}

TEST(ComposeLogProblem, SaysWhatIsWrongAndNamesThePath)
{
    char text[MESSAGE_CAPACITY];
    ComposeLogProblem(text, sizeof text, LOG_MISSING, "C:\\Apps\\Demo\\uninstall.inf");
    EXPECT_EQ(
        "The uninstall log does not exist:\n\nC:\\Apps\\Demo\\uninstall.inf\n\nNothing was removed.",
        std::string(text));
    ComposeLogProblem(text, sizeof text, LOG_NOT_A_LOG, "C:\\x.txt");
    // Position 0 means the message starts with this text; what follows it is not compared.
    EXPECT_EQ(0u, std::string(text).find("This file is not an uninstall log:\n\nC:\\x.txt"));
    // A small field gets what fits and its terminator, nothing past it.
    char small[16];
    // The fill makes a write past the stated size of 10 visible at small[10]. The heading does not
    // fit and is left out whole, the 8 characters of the path fit, and the closing sentence does
    // not, so the length ends at 8.
    memset(small, '#', sizeof small);
    ComposeLogProblem(small, 10, LOG_UNREADABLE, "C:\\x.txt");
    EXPECT_EQ('#', small[10]);
    EXPECT_LT(strlen(small), 10u);
}

TEST(ComposeQuestion, NamesTheTitle)
{
    char text[MESSAGE_CAPACITY];
    ComposeQuestion(text, sizeof text, "My\\App 2.0");
    EXPECT_STREQ("Remove My\\App 2.0 and all of its components?", text);
}

}  // namespace
