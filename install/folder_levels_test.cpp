#include "install/folder_levels.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Levels from `start` down to the whole text, as the folder creation walks them.
std::vector<std::string> LevelsDown(const std::string& text, uint32_t start)
{
    std::vector<std::string> levels;
    const uint32_t length = (uint32_t)text.size();
    uint32_t level = start;
    do {
        level = DeeperFolderLevel(text.c_str(), length, level);
        levels.push_back(text.substr(0, level));
    } while (level < length);
    return levels;
}

// Levels from the whole text up, as the uninstall log records them.
std::vector<std::string> LevelsUp(const std::string& text)
{
    std::vector<std::string> levels;
    for (uint32_t level = (uint32_t)text.size(); level > 0;
         level = ParentFolderLevel(text.c_str(), level))
        levels.push_back(text.substr(0, level));
    return levels;
}

TEST(FolderLevels, DirectoryPartsOfPackagePaths)
{
    struct Case {
        const char* text;
        std::vector<std::string> levels;  // shallowest first
    } cases[] = {
        {"data", {"data"}},
        {"a\\b\\c", {"a", "a\\b", "a\\b\\c"}},
        {"\\a\\b", {"\\a", "\\a\\b"}},  // a leading backslash ends no level
        {"\\a", {"\\a"}},
        {"a\\\\b", {"a", "a\\\\b"}},  // a doubled backslash is one separator
        {"a\\", {"a\\"}},             // nor does a trailing one
        {"a\\b\\", {"a", "a\\b\\"}},
        {"a/b", {"a/b"}},  // only backslashes separate levels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.levels, LevelsDown(c.text, 0));
        std::vector<std::string> up(c.levels.rbegin(), c.levels.rend());
        EXPECT_EQ(up, LevelsUp(c.text));
    }
}

TEST(FolderLevels, InstallDirectoryChainStartsBelowTheDrive)
{
    // The install directory dialog starts at its first backslash, so the part
    // before it (a drive such as "C:") is never created by itself.
    struct Case {
        const char* text;
        std::vector<std::string> levels;
    } cases[] = {
        {"C:\\Program Files\\tEvo\\My App",
         {"C:\\Program Files", "C:\\Program Files\\tEvo", "C:\\Program Files\\tEvo\\My App"}},
        {"D:\\Apps\\", {"D:\\Apps\\"}},
        {"C:\\", {"C:\\"}},
        {"Apps\\X", {"Apps\\X"}},
        {"Apps", {"Apps"}},
        {"", {""}},
        {"C:\\A\\\\B", {"C:\\A", "C:\\A\\\\B"}},
        {"\\\\server\\share\\dir", {"\\\\server", "\\\\server\\share", "\\\\server\\share\\dir"}},
    };
    for (const Case& c : cases) {
        const char* firstBackslash = strchr(c.text, '\\');
        uint32_t start =
            firstBackslash ? (uint32_t)(firstBackslash - c.text) : (uint32_t)strlen(c.text);
        EXPECT_EQ(c.levels, LevelsDown(c.text, start)) << c.text;
    }
}

}  // namespace
