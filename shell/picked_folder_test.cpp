/*
 * Runs picked folders through ComposePickedDirectory and compares the composed paths, then checks
 * the refusal for a buffer that is too small.
 */
#include "shell/picked_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PickedFolder, TheProductsFolderBelowThePickedOneOnce)
{
    // Only the last component counts: "My App 2", or "My App" higher up in the path, still gets
    // the folder appended.
    struct Case {
        const char* picked;
        const char* result;
    } cases[] = {
        {"D:\\Apps", "D:\\Apps\\My App"},
        {"D:\\Apps\\My App", "D:\\Apps\\My App"},  // an installed version picked again
        {"D:\\Apps\\MY APP", "D:\\Apps\\MY APP"},  // Windows names know no case
        {"D:\\Apps\\My App 2", "D:\\Apps\\My App 2\\My App"},
        {"D:\\My App\\Apps", "D:\\My App\\Apps\\My App"},
        {"D:\\", "D:\\\\My App"},  // a drive's root: the plain form drops the doubled one
        {"\\\\server\\share\\My App", "\\\\server\\share\\My App"},
    };
    for (const Case& c : cases) {
        char dest[256];
        EXPECT_TRUE(ComposePickedDirectory(dest, sizeof dest, c.picked, "My App", nullptr))
            << c.picked;
        EXPECT_EQ(std::string(c.result), dest) << c.picked;
    }
    // "D:\Apps\My App" takes 15 bytes with its terminator, so 12 are too few whether the name is
    // appended or already picked.
    char small[12];
    EXPECT_FALSE(ComposePickedDirectory(small, sizeof small, "D:\\Apps", "My App", nullptr));
    EXPECT_STREQ("", small) << "a path that does not fit is no path";
    EXPECT_FALSE(ComposePickedDirectory(small, sizeof small, "D:\\Apps\\My App", "My App", nullptr));
    EXPECT_STREQ("", small);
}

}  // namespace
