/*
 * Checks how typed folders resolve against a fixed parent and Windows directory: the result code,
 * and the exact text left in the destination. One test walks a table of accepted and refused
 * inputs, the other gives a destination too small for the resolved path. Both fill the buffer with
 * '#' first, so that an untouched destination can't pass for an empty one.
 */
#include "shell/typed_directory.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

// Two folders deep, which the climbing rows rely on: "..\.." ends at the root "C:\", and one more
// ".." climbs above the drive.
const char PARENT[] = "C:\\Program Files\\tEvo";
// Upper case, while a row types "c:\windows\", so the match must ignore letter case.
const char WINDOWS[] = "C:\\WINDOWS";

TEST(TypedDirectory, APlainFullPathBelowTheProposedParentOrAsTypedNoCurrentFolder)
{
    struct Case {
        const char* typed;
        TypedDirectoryResult result;
        const char* directory;
    } cases[] = {
        {"C:\\Program Files\\tEvo\\My App", TYPED_DIRECTORY_OK, "C:\\Program Files\\tEvo\\My App"},
        {"\\\\server\\share\\App", TYPED_DIRECTORY_OK, "\\\\server\\share\\App"},
        {"MyApp", TYPED_DIRECTORY_OK, "C:\\Program Files\\tEvo\\MyApp"},
        {"Vendor\\App", TYPED_DIRECTORY_OK, "C:\\Program Files\\tEvo\\Vendor\\App"},
        // Written as Windows resolves it: no "." or "..", no doubled or
        // trailing separator, no trailing blank, '\' for '/'.
        {"..\\..\\Elsewhere", TYPED_DIRECTORY_OK, "C:\\Elsewhere"},
        {"D:\\Apps\\", TYPED_DIRECTORY_OK, "D:\\Apps"},
        {"D:\\Apps\\\\.\\Demo ", TYPED_DIRECTORY_OK, "D:\\Apps\\Demo"},
        {"C:/A/B", TYPED_DIRECTORY_OK, "C:\\A\\B"},
        {"Vendor/App", TYPED_DIRECTORY_OK, "C:\\Program Files\\tEvo\\Vendor\\App"},
        // Relative to a current folder the user never sees, or no folder.
        {"D:Apps", TYPED_DIRECTORY_NOT_FULL, ""},
        {"D:", TYPED_DIRECTORY_NOT_FULL, ""},
        {"\\Apps", TYPED_DIRECTORY_NOT_FULL, ""},
        {"/Apps", TYPED_DIRECTORY_NOT_FULL, ""},
        {"", TYPED_DIRECTORY_NOT_FULL, ""},
        {"C:\\..\\..\\X", TYPED_DIRECTORY_NOT_FULL, ""},
        {"C:\\A*", TYPED_DIRECTORY_NOT_FULL, ""},
        // A root or the Windows directory holds everything else too.
        {"C:\\", TYPED_DIRECTORY_SYSTEM_FOLDER, ""},
        {"d:/", TYPED_DIRECTORY_SYSTEM_FOLDER, ""},
        {"C:\\Temp\\..", TYPED_DIRECTORY_SYSTEM_FOLDER, ""},
        {"..\\..", TYPED_DIRECTORY_SYSTEM_FOLDER, ""},
        {"..\\..\\..", TYPED_DIRECTORY_NOT_FULL, ""},
        {"//server/share", TYPED_DIRECTORY_SYSTEM_FOLDER, ""},
        {"\\\\server\\share\\", TYPED_DIRECTORY_SYSTEM_FOLDER, ""},
        {"c:\\windows\\", TYPED_DIRECTORY_SYSTEM_FOLDER, ""},
        {"C:\\WINDOWS\\Apps", TYPED_DIRECTORY_OK, "C:\\WINDOWS\\Apps"},
    };
    for (const Case& c : cases) {
        char dest[256];
        memset(dest, '#', sizeof dest);
        EXPECT_EQ(c.result,
                  ResolveTypedDirectory(c.typed, PARENT, WINDOWS, nullptr, dest, sizeof dest))
            << c.typed;
        // Refused rows expect "", so this also checks that dest is emptied on failure.
        EXPECT_STREQ(c.directory, dest) << c.typed;
    }
    char dest[256];
    // The same folder that is refused as the Windows directory is accepted when windowsDir is
    // null.
    EXPECT_EQ(TYPED_DIRECTORY_OK,
              ResolveTypedDirectory("C:\\WINDOWS", PARENT, nullptr, nullptr, dest, sizeof dest))
        << "no Windows directory known";
}

TEST(TypedDirectory, NeverCutsAResolvedPath)
{
    char dest[32];
    memset(dest, '#', sizeof dest);
    // sizeof PARENT is 22 with its terminator, so the name has 10 letters. The resolved path is 21
    // + 1 + 10 = 32 characters, 33 bytes with the terminator, while the call below allows only 24.
    std::string name(sizeof dest - sizeof PARENT, 'n');  // one byte too many with the backslash
    EXPECT_EQ(TYPED_DIRECTORY_TOO_LONG,
              ResolveTypedDirectory(name.c_str(), PARENT, WINDOWS, nullptr, dest, sizeof dest - 8));
    EXPECT_STREQ("", dest);
    // The last 8 bytes lie beyond the size passed in; the final one must still hold its fill.
    EXPECT_EQ('#', dest[sizeof dest - 1]);
}

}  // namespace
