/*
 * Feeds icon entries to LaunchCommand::Build and checks the fields it fills. The cases cover the
 * split at the first blank and the first comma, entries without a program, a path at the limit of
 * its field, and entries cut short. The fields are read only after Build, because the two arrays
 * have no initial value.
 */
#include "shell/launch_command.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

TEST(LaunchCommand, SplitsProgramArgumentsAndName)
{
    struct Case {
        const char* entry;
        const char* path;
        bool hasArguments;
        const char* arguments;
    };
    const Case cases[] = {
        {"app.exe /x,My App", "C:\\Apps\\app.exe", true, "/x"},
        {"app.exe", "C:\\Apps\\app.exe", false, ""},
        {"app.exe ,Name", "C:\\Apps\\app.exe", true, ""},
        {"bin\\app.exe", "C:\\Apps\\bin\\app.exe", false, ""},
        {"app.exe a b c", "C:\\Apps\\app.exe", true, "a b c"},
        {"app.exe -n=1,Name, with, commas", "C:\\Apps\\app.exe", true, "-n=1"},
        {"app.exe,Name with blanks", "C:\\Apps\\app.exe", false, ""},
    };
    for (const Case& c : cases) {
        LaunchCommand command;
        ASSERT_TRUE(command.Build(c.entry, false, "C:\\Apps")) << c.entry;
        EXPECT_STREQ(command.path, c.path) << c.entry;
        EXPECT_EQ(command.hasArguments, c.hasArguments) << c.entry;
        EXPECT_STREQ(command.arguments, c.arguments) << c.entry;
    }
}

TEST(LaunchCommand, NoProgramStartsNothing)
{
    // One object serves every entry: Build clears the path before it looks at the entry, so
    // nothing carries over from the call before.
    LaunchCommand command;
    for (const char* entry : {"", ",Name", " /x,Name", " "}) {
        EXPECT_FALSE(command.Build(entry, false, "C:\\Apps")) << entry;
        EXPECT_STREQ(command.path, "") << entry;
    }
}

TEST(LaunchCommand, LaunchPathMustFitItsField)
{
    const std::string dir = "C:\\" + std::string(200, 'd');
    // dir is 203 long, which leaves 255 - 203 - 1 = 51 characters for the program after the
    // joining backslash; 52 must be refused.
    const size_t room = LAUNCH_FIELD_SIZE - 1 - dir.size() - 1;
    struct Case {
        size_t programLength;
        bool ok;
    };
    for (Case c : {Case{room, true}, Case{room + 1, false}}) {
        std::string entry = std::string(c.programLength, 'p') + " /x,Name";
        LaunchCommand command;
        EXPECT_EQ(command.Build(entry.c_str(), false, dir.c_str()), c.ok) << c.programLength;
        if (c.ok)
            EXPECT_EQ(strlen(command.path), LAUNCH_FIELD_SIZE - 1u);
        else
            EXPECT_STREQ(command.path, "");
    }
}

TEST(LaunchCommand, EntryCutBeforeItsNameStartsNothing)
{
    LaunchCommand command;
    // Cut inside the name part: program and arguments are whole.
    EXPECT_TRUE(command.Build("app.exe /x,Very long na", true, "C:\\Apps"));
    EXPECT_STREQ(command.arguments, "/x");
    // Cut before any comma: the arguments (or program) may be incomplete.
    EXPECT_FALSE(command.Build("app.exe /very-long-argum", true, "C:\\Apps"));
    // The same text is accepted when whole; marked as cut, it may be just the start of a longer
    // program name.
    EXPECT_FALSE(command.Build("app.exe", true, "C:\\Apps"));
}

}  // namespace
