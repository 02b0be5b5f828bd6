#include "shell/typed_directory.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

const char PARENT[] = "C:\\Program Files\\tEvo";

TEST(TypedDirectory, ANameBelowTheProposedParentAFullPathAsTypedNoCurrentFolder)
{
    struct Case {
        const char* typed;
        TypedDirectoryResult result;
        const char* directory;
    } cases[] = {
        {"C:\\Program Files\\tEvo\\My App", TYPED_DIRECTORY_OK, "C:\\Program Files\\tEvo\\My App"},
        {"D:\\Apps\\", TYPED_DIRECTORY_OK, "D:\\Apps\\"},
        {"\\\\server\\share\\App", TYPED_DIRECTORY_OK, "\\\\server\\share\\App"},
        {"MyApp", TYPED_DIRECTORY_OK, "C:\\Program Files\\tEvo\\MyApp"},
        {"Vendor\\App", TYPED_DIRECTORY_OK, "C:\\Program Files\\tEvo\\Vendor\\App"},
        {"..\\Other", TYPED_DIRECTORY_OK, "C:\\Program Files\\tEvo\\..\\Other"},
        // '/' is a separator, written as Windows writes one.
        {"C:/A/B", TYPED_DIRECTORY_OK, "C:\\A\\B"},
        {"//server/share", TYPED_DIRECTORY_OK, "\\\\server\\share"},
        {"Vendor/App", TYPED_DIRECTORY_OK, "C:\\Program Files\\tEvo\\Vendor\\App"},
        // Relative to a current folder the user never sees.
        {"D:Apps", TYPED_DIRECTORY_NOT_FULL, ""},
        {"D:", TYPED_DIRECTORY_NOT_FULL, ""},
        {"\\Apps", TYPED_DIRECTORY_NOT_FULL, ""},
        {"/Apps", TYPED_DIRECTORY_NOT_FULL, ""},
        {"", TYPED_DIRECTORY_OK, ""},
    };
    for (const Case& c : cases) {
        char dest[256];
        memset(dest, '#', sizeof dest);
        dest[0] = 0;
        EXPECT_EQ(c.result, ResolveTypedDirectory(c.typed, PARENT, dest, sizeof dest)) << c.typed;
        EXPECT_STREQ(c.directory, dest) << c.typed;
    }
}

TEST(TypedDirectory, NeverCutsAResolvedPath)
{
    char dest[32];
    memset(dest, '#', sizeof dest);
    std::string name(sizeof dest - sizeof PARENT, 'n');  // one byte too many with the backslash
    EXPECT_EQ(TYPED_DIRECTORY_TOO_LONG,
              ResolveTypedDirectory(name.c_str(), PARENT, dest, sizeof dest - 8));
    EXPECT_STREQ("", dest);
    EXPECT_EQ('#', dest[sizeof dest - 1]);
}

}  // namespace
