/*
 * Builds small node trees by hand and asks PackagePathsAreSafe about them. The first test goes
 * through lists of paths, with the bad path last so that the sound ones before it cannot end the
 * search; the second covers file nodes without a path and the place where a path's text ends.
 */
#include "package/file_entry.h"

#include <gtest/gtest.h>

#include "tests/util/node_tree_test_util.h"

using nodetest::AddChild;
using nodetest::AddFile;
using nodetest::NewNode;

TEST(PackagePathsAreSafe, ChecksEveryFileNode)
{
    struct Case {
        std::vector<std::string> paths;
        bool safe;
    } cases[] = {
        {{"readme.txt", "data\\a.dat", "\\x.txt"}, true},
        {{}, true},
        {{"readme.txt", "..\\evil.dll"}, false},
        {{"ok.txt", "data\\ok.txt", "C:\\WINDOWS\\evil.dll"}, false},
        {{"\\\\server\\share\\x"}, false},
    };
    for (const Case& c : cases) {
        PackageNode root;
        AddChild(root, NewNode(NODE_SCRIPT, "title=x"));
        for (const std::string& path : c.paths)
            AddFile(root, path, "content");
        EXPECT_EQ(c.safe, PackagePathsAreSafe(root)) << (c.paths.empty() ? "" : c.paths.back());
    }
}

TEST(PackagePathsAreSafe, IgnoresNodesWithoutPathAndStopsAtTheDataEnd)
{
    PackageNode root;
    AddChild(root, NewNode(NODE_FILE, "no path node"));
    // "ok.txt" followed, past its zero byte, by bytes that are no part of it.
    PackageNode* file = AddChild(root, NewNode(NODE_FILE, "x"));
    // The length 11 is given because the text holds a zero byte: 6 for ok.txt, 1 for the zero, 4
    // for the rest.
    AddChild(*file, NewNode(NODE_FILE, std::string("ok.txt\0..\\x", 11)));
    EXPECT_TRUE(PackagePathsAreSafe(root));
    // An unterminated path is read only up to the data's end.
    PackageNode* bad = AddChild(root, NewNode(NODE_FILE, "y"));
    AddChild(*bad, NewNode(NODE_FILE, "..", false));
    EXPECT_FALSE(PackagePathsAreSafe(root));
}
