/*
 * Runs entry texts through SplitShortcutEntry and Compose and compares the composed fields, then
 * tries names and lengths that must be refused. The folders "P" and "I" stand in for the Programs
 * folder and the install directory; they are only text here and need not exist. After success and
 * refusal alike, the target has to read as it did before the call.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "install/shortcut_plan.h"

struct PlanCase {
    const char* entry;
    const char* linkPath;
    const char* targetPath;
    const char* arguments;  // nullptr: none
    const char* description;
};

TEST(ShortcutPlan, FollowsTheEntrySyntax)
{
    // Only the first comma splits, so later ones stay in the name. A backslash in the name puts
    // the link in a subfolder. Without a comma the link takes the program's name, while the
    // description keeps "app.exe /x" whole.
    const PlanCase cases[] = {
        {"app.exe,My App", "P\\tEvo\\My App.lnk", "I\\app.exe", nullptr, "My App"},
        {"app.exe /x,My App", "P\\tEvo\\My App.lnk", "I\\app.exe", "/x", "My App"},
        {"app.exe /x", "P\\tEvo\\app.exe.lnk", "I\\app.exe", "/x", "app.exe /x"},
        {"app.exe", "P\\tEvo\\app.exe.lnk", "I\\app.exe", nullptr, "app.exe"},
        {"app.exe ,Name", "P\\tEvo\\Name.lnk", "I\\app.exe", "", "Name"},
        {"bin\\app.exe,App", "P\\tEvo\\App.lnk", "I\\bin\\app.exe", nullptr, "App"},
        {"app.exe,Tools\\App", "P\\tEvo\\Tools\\App.lnk", "I\\app.exe", nullptr, "Tools\\App"},
        {"a.exe -x y,N, with, commas", "P\\tEvo\\N, with, commas.lnk", "I\\a.exe", "-x y",
         "N, with, commas"},
        {"demo.exe /s,Demo", "P\\tEvo\\Demo.lnk", "I\\demo.exe", "/s", "Demo"},
    };
    for (const PlanCase& c : cases) {
        // A writable copy, because the split puts a terminator over the comma and Compose cuts the
        // target for a while.
        char entry[256];
        strcpy(entry, c.entry);
        char* target;
        char* name;
        SplitShortcutEntry(entry, &target, &name);
        // Copied into a string of its own: `target` points into the buffer Compose writes to, so
        // comparing it with itself would prove nothing.
        std::string targetBefore = target;
        ShortcutPlan plan;
        // Stops the test on a refusal, since the paths after the failed step would be unset.
        ASSERT_TRUE(plan.Compose("P", "I", target, name)) << c.entry;
        EXPECT_STREQ("P\\tEvo", plan.productFolder);
        EXPECT_STREQ(c.linkPath, plan.linkPath) << c.entry;
        EXPECT_STREQ(c.targetPath, plan.targetPath) << c.entry;
        // No arguments and empty arguments differ: "app.exe" gives null, but "app.exe ,Name" has a
        // blank with nothing after it and gives "".
        if (c.arguments)
            EXPECT_STREQ(c.arguments, plan.arguments) << c.entry;
        else
            EXPECT_EQ(nullptr, plan.arguments) << c.entry;
        EXPECT_STREQ(c.description, plan.description) << c.entry;
        EXPECT_EQ(targetBefore, target) << "the target text is mended: " << c.entry;
    }
}

TEST(ShortcutPlan, MakesNoShortcutOutsideTheProductFolderOrTooLong)
{
    // Names that climb out or start from a root. In "x\..\..\y" the first ".." only undoes "x";
    // the second leaves the product folder.
    const char* refused[] = {"a.exe,..\\Evil", "a.exe,..", "a.exe,C:\\x", "a.exe,\\\\srv\\x",
                             "a.exe,x\\..\\..\\y"};
    for (const char* value : refused) {
        char entry[256];
        strcpy(entry, value);
        char* target;
        char* name;
        SplitShortcutEntry(entry, &target, &name);
        ShortcutPlan plan;
        EXPECT_FALSE(plan.Compose("P", "I", target, name)) << value;
        EXPECT_STREQ("a.exe", target);
    }

    // Link path: folder (250) + "\tEvo\" (6) is already past 255.
    std::string programs(250, 'p');
    char target[] = "a.exe /x";
    ShortcutPlan plan;
    EXPECT_FALSE(plan.Compose(programs.c_str(), "I", target, "n"));
    EXPECT_STREQ("a.exe /x", target);
    // Exactly full link path: 255 characters.
    std::string name(255 - 3 - 5 - 1 - 4, 'n');
    EXPECT_TRUE(plan.Compose("P\\x", "I", target, name.c_str()));
    EXPECT_EQ(255u, strlen(plan.linkPath));
    // One more character in the folder makes 256 and leaves no room for the terminator.
    EXPECT_FALSE(plan.Compose("P\\xy", "I", target, name.c_str()));
    // Target path: install directory (250) + "\" + program (5) = 256.
    std::string installDir(250, 'i');
    EXPECT_FALSE(plan.Compose("P", installDir.c_str(), target, "n"));
    EXPECT_STREQ("a.exe /x", target);
}

TEST(ShortcutPlan, GroupNamesTheProductFolder)
{
    char entry[] = "app.exe,My App";
    char* target;
    char* name;
    SplitShortcutEntry(entry, &target, &name);
    ShortcutPlan plan;
    ASSERT_TRUE(plan.Compose("P", "I", target, name, "Acme Tools"));
    EXPECT_STREQ("P\\Acme Tools", plan.productFolder);
    EXPECT_STREQ("P\\Acme Tools\\My App.lnk", plan.linkPath);
    // Reuses the plan without a group: the default folder must return, with nothing left of "Acme
    // Tools".
    ASSERT_TRUE(plan.Compose("P", "I", target, name));
    EXPECT_STREQ("P\\tEvo\\My App.lnk", plan.linkPath);
}

TEST(ShortcutPlan, TheTargetIsAPlainPath)
{
    char entry[] = "bin/../tools/app.exe /x,App";
    char* target;
    char* name;
    SplitShortcutEntry(entry, &target, &name);
    ShortcutPlan plan;
    ASSERT_TRUE(plan.Compose("C:\\P", "C:\\Apps\\I", target, name));
    // "bin/.." cancels out and the slashes become backslashes, but only in targetPath; the entry's
    // own spelling stays.
    EXPECT_STREQ("C:\\Apps\\I\\tools\\app.exe", plan.targetPath);
    EXPECT_STREQ("/x", plan.arguments);
    EXPECT_STREQ("bin/../tools/app.exe /x", target);
}
