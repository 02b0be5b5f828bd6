/*
 * Runs the path composition over a table of bases and names around the exact size of the field,
 * checking the result, the text and the byte just past the end.
 */
#include "shell/default_path.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

namespace {

TEST(DefaultPath, BaseTevoAndApplicationNameCutToTheField)
{
    const std::string base = "C:\\Program Files";
    // Name bytes that exactly fill the field with base and "\tEvo\".
    const size_t room = DEFAULT_PATH_SIZE - 1 - base.size() - strlen("\\tEvo\\");
    // The base has 16 characters, so room is 256 - 1 - 16 - 6 = 233 and this path has 255; one
    // more n must be cut.
    const std::string fullPath = base + "\\tEvo\\" + std::string(room, 'n');
    struct Case {
        std::string base;
        std::string name;
        bool fits;
        std::string path;
    } cases[] = {
        {base, "My App", true, "C:\\Program Files\\tEvo\\My App"},
        {DEFAULT_PROGRAM_FILES, "Unknown", true, "c:\\program files\\tEvo\\Unknown"},
        {base, "", true, "C:\\Program Files\\tEvo\\"},
        {base, std::string(room, 'n'), true, fullPath},
        {base, std::string(room + 1, 'n'), false, fullPath},
        {base, std::string(400, 'n'), false, fullPath},
        {std::string(300, 'b'), "App", false, std::string(DEFAULT_PATH_SIZE - 1, 'b')},
    };
    for (const Case& c : cases) {
        // Names the failing row, shortened because some inputs run to hundreds of characters.
        SCOPED_TRACE(c.base.substr(0, 20) + " + " + c.name.substr(0, 20));
        char bytes[DEFAULT_PATH_SIZE + 8];
        // The filler makes a write beyond the field, or a missing terminator, show up.
        memset(bytes, '#', sizeof bytes);
        EXPECT_EQ(c.fits,
                  ComposeDefaultPath(bytes, DEFAULT_PATH_SIZE, c.base.c_str(), "tEvo",
                                     c.name.c_str()));
        EXPECT_EQ(c.path, bytes);
        EXPECT_EQ('#', bytes[DEFAULT_PATH_SIZE]) << "written past the field";
    }
}

}  // namespace
