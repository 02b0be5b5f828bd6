/*
 * Runs the command line parser over a table of whole lines, program name included, and compares
 * the flags and the folder it reports. The rows cover quoted and unclosed program names, blanks
 * and tabs, letter case, and quotes around a whole "/D=" argument. Each failure prints the line
 * that caused it.
 */
#include "shell/setup_command_line.h"

#include <gtest/gtest.h>

#include <string>

TEST(SetupCommandLine, ReadsWhatDeployersType)
{
    struct Case {
        const char* line;
        bool silent, usage;
        const char* folder;  // null: no /D=
        // Rows that leave this out expect no unknown argument.
        bool unknown = false;
    } cases[] = {
        {"setup.exe", false, false, nullptr},
        {"", false, false, nullptr},
        {"setup.exe /S", true, false, nullptr},
        {"setup.exe /s", true, false, nullptr},
        {"\"C:\\My Downloads\\setup.exe\" /S", true, false, nullptr},
        {"\"C:\\My Downloads\\setup.exe\"/S", true, false, nullptr},  // no blank after the quote
        {"\"C:\\My /S Downloads\\setup.exe\"", false, false, nullptr},  // /S inside the name
        {"C:\\setup.exe /S /D=C:\\Other Place\\Dep", true, false, "C:\\Other Place\\Dep"},
        {"setup.exe /D=C:\\Other Place\\Dep", false, false, "C:\\Other Place\\Dep"},
        {"setup.exe /d=D:\\x  ", false, false, "D:\\x"},  // trailing blanks dropped
        {"setup.exe\t/S\t/D=C:\\A  B", true, false, "C:\\A  B"},  // inner blanks kept
        {"setup.exe /D=C:\\x /S", false, false, "C:\\x /S"},     // /D= is the last argument
        {"setup.exe /D=", false, false, ""},
        {"setup.exe /?", false, true, nullptr},
        {"setup.exe /S /?", true, true, nullptr},
        {"setup.exe /Silent /SS S /x", false, false, nullptr, true},  // only whole arguments count
        {"setup.exe /S /DIR=C:\\x", true, false, nullptr, true},
        // Quotes around the whole argument, as tools write one with blanks.
        {"setup.exe /S \"/D=C:\\Program Files\\x\"", true, false, "C:\\Program Files\\x"},
        {"setup.exe \"/D=C:\\x\"  ", false, false, "C:\\x"},
        {"setup.exe \"/D=C:\\x", false, false, "C:\\x"},  // an unclosed quote
        {"setup.exe \"/S\"", false, false, nullptr, true},
        {"setup.exe /S \"/D=C:\\Dep Quoted \" ", true, false, "C:\\Dep Quoted"},
        {"  setup.exe   /S  ", true, false, nullptr},
        {"\"unclosed /S", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SetupCommandLine parsed = ParseSetupCommandLine(c.line);
        EXPECT_EQ(c.silent, parsed.silent) << c.line;
        EXPECT_EQ(c.usage, parsed.usage) << c.line;
        EXPECT_EQ(c.unknown, parsed.unknown) << c.line;
        // Keeps a missing "/D=" (null) apart from an empty one (""). It must stop the test on a
        // mismatch, because the string below is built from parsed.folder.
        ASSERT_EQ(c.folder != nullptr, parsed.folder != nullptr) << c.line;
        if (c.folder) {
            // The folder is not zero-terminated where it ends: for a quoted argument the closing
            // quote still follows, so the length has to bound the copy.
            EXPECT_EQ(c.folder, std::string(parsed.folder, parsed.folderLength)) << c.line;
        }
    }
    // A null line gives the default result instead of being read.
    EXPECT_FALSE(ParseSetupCommandLine(nullptr).silent);
}
