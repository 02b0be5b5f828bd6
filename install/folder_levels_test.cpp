#include "install/folder_levels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> FoldersOf(const char* path)
{
    std::vector<std::string> folders;
    FolderChain chain;
    chain.Start(path);
    uint32_t length;
    while (chain.Next(&length))
        folders.push_back(std::string(path, length));
    return folders;
}

TEST(FolderChain, ParentsFirstThenWholeText)
{
    struct Case { const char* path; std::vector<std::string> folders; };
    const Case cases[] = {
        {"C:\\Program Files\\tEvo\\My App",
         {"C:\\Program Files", "C:\\Program Files\\tEvo", "C:\\Program Files\\tEvo\\My App"}},
        // The trailing backslash gives the folder once without and once with it.
        {"D:\\Apps\\", {"D:\\Apps", "D:\\Apps\\"}},
        // The part before the first backslash is never created by itself.
        {"C:\\", {"C:\\"}},
        {"Apps\\X", {"Apps\\X"}},
        // Only backslashes separate levels.
        {"C:/A/B", {"C:/A/B"}},
        {"", {""}},
        {"C:\\A\\\\B", {"C:\\A", "C:\\A\\", "C:\\A\\\\B"}},
        {"\\\\server\\share\\dir", {"\\", "\\\\server", "\\\\server\\share", "\\\\server\\share\\dir"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoldersOf(c.path), c.folders) << c.path;
}

TEST(FolderChain, EndsAndStaysEnded)
{
    FolderChain chain;
    chain.Start("C:\\A");
    uint32_t length = 99;
    EXPECT_TRUE(chain.Next(&length));
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(chain.Next(&length));
    EXPECT_FALSE(chain.Next(&length));
}

}  // namespace
