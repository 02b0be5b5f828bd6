#include "shell/default_path.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

TEST(DefaultPath, JoinsBaseFolderAndApplicationName)
{
    char path[DEFAULT_PATH_SIZE];
    EXPECT_TRUE(ComposeDefaultPath(path, sizeof path, "C:\\Program Files", "My App"));
    EXPECT_STREQ(path, "C:\\Program Files\\tEvo\\My App");
    EXPECT_TRUE(ComposeDefaultPath(path, sizeof path, DEFAULT_PROGRAM_FILES, "Unknown"));
    EXPECT_STREQ(path, "c:\\program files\\tEvo\\Unknown");
    EXPECT_TRUE(ComposeDefaultPath(path, sizeof path, "C:\\Program Files", ""));
    EXPECT_STREQ(path, "C:\\Program Files\\tEvo\\");
}

TEST(DefaultPath, ExactlyFullFieldFitsAndOneMoreIsCut)
{
    const std::string base = "C:\\Program Files";
    const size_t room = DEFAULT_PATH_SIZE - 1 - base.size() - strlen("\\tEvo\\");
    struct Case { size_t nameLength; bool fits; };
    for (Case c : {Case{room, true}, Case{room + 1, false}, Case{400, false}}) {
        char bytes[DEFAULT_PATH_SIZE + 8];
        memset(bytes, '#', sizeof bytes);
        std::string name(c.nameLength, 'n');
        EXPECT_EQ(ComposeDefaultPath(bytes, DEFAULT_PATH_SIZE, base.c_str(), name.c_str()), c.fits);
        EXPECT_EQ(strlen(bytes), DEFAULT_PATH_SIZE - 1u);
        EXPECT_EQ(std::string(bytes, base.size()), base);
        EXPECT_EQ(bytes[DEFAULT_PATH_SIZE], '#') << "written past the field";
    }
}

TEST(DefaultPath, OverlongBaseStillEndsInsideField)
{
    char bytes[DEFAULT_PATH_SIZE + 8];
    memset(bytes, '#', sizeof bytes);
    std::string base(300, 'b');
    EXPECT_FALSE(ComposeDefaultPath(bytes, DEFAULT_PATH_SIZE, base.c_str(), "App"));
    EXPECT_EQ(strlen(bytes), DEFAULT_PATH_SIZE - 1u);
    EXPECT_EQ(bytes[DEFAULT_PATH_SIZE], '#');
}

}  // namespace
