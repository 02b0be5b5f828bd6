/*
 * Runs the script readers on small scripts held in strings. Shortcuts are checked through a
 * callback that notes its arguments in g_made, extra files through the text of a captured
 * uninstall log, and the group through the returned name. g_made is shared by the tests, so each
 * test that uses it clears it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/util/install_tree_test_util.h"
#include "install/script_entries.h"

using installtest::CapturedLog;

namespace {
std::vector<std::string> g_made;

bool RecordShortcut(const char* installDir, char* target, char* name)
{
    // Compares the pointers, not the texts: an entry without a comma gives one pointer for both,
    // so "b.exe /s" is noted as "same:b.exe /s".
    std::string made =
        target == name ? std::string("same:") + target : std::string(target) + "|" + name;
    g_made.push_back(std::string(installDir) + ">" + made);
    return true;
}

ScriptView ViewOf(const std::string& script)
{
    return ScriptView{script.data(), (uint32_t)script.size()};
}
}  // namespace

TEST(ScriptEntries, ShortcutsComeInScriptOrderAndLongOnesAreSkipped)
{
    std::string tooLong = "icon=" + std::string(ENTRY_FIELD_SIZE, 'x') + ",Long\n";
    // Also covers both line endings, a key in capitals and a last line without a newline. "c.exe
    // ,C, D" is cut at its first comma only, and the space before it stays in the target.
    std::string script =
        "icon=a.exe,A\r\nappname=x\nicon=b.exe /s\n" + tooLong + "ICON=c.exe ,C, D";
    g_made.clear();
    ForEachShortcutEntry(ViewOf(script), "D", RecordShortcut);
    EXPECT_EQ(std::vector<std::string>({"D>a.exe|A", "D>same:b.exe /s", "D>c.exe |C, D"}), g_made);
}

TEST(ScriptEntries, ExtraFilesAreLoggedOnlyInsideTheInstallDirectory)
{
    // Must exist before LogExtraFiles runs, as it opens the stream that the log is written to.
    CapturedLog log;
    std::string tooLong = "del=" + std::string(ENTRY_FIELD_SIZE, 'x') + "\n";
    // "a=b.ini" shows that only the first equals sign ends the key. The parent, drive and network
    // paths must leave no record, and the last entry proves that the loop goes on after them.
    std::string script = "del=demo.ini\ndel=a=b.ini\ndel=..\\..\\boot.ini\ndel=C:\\x\n" + tooLong +
                         "del=\\\\srv\\x\ndel=sub\\c.cfg";
    LogExtraFiles(ViewOf(script), "C:\\Program Files\\tEvo\\Demo");
    EXPECT_EQ("file=C:\\Program Files\\tEvo\\Demo\\demo.ini\r\n"
              "file=C:\\Program Files\\tEvo\\Demo\\a=b.ini\r\n"
              "file=C:\\Program Files\\tEvo\\Demo\\sub\\c.cfg\r\n",
              log.Text());
}

TEST(ScriptEntries, NothingHappensWithoutEntries)
{
    CapturedLog log;
    g_made.clear();
    ForEachShortcutEntry(ViewOf("title=x\ndel=a.ini"), "D", RecordShortcut);
    EXPECT_TRUE(g_made.empty());
    LogExtraFiles(ViewOf("title=x\nicon=a.exe"), "D");
    // An empty view must end the search at once and log nothing.
    LogExtraFiles(ScriptView(), "D");
    EXPECT_EQ("", log.Text());
}

TEST(ScriptEntries, GroupIsOneFolderNameOrTevo)
{
    struct Case {
        std::string script;
        const char* group;
    } cases[] = {
        {"appname=x\ngroup=Acme Tools", "Acme Tools"},
        {"GROUP=Acme\ngroup=Second", "Acme"},
        {"appname=x", "tEvo"},
        {"group=", "tEvo"},
        {"group=Acme\\Tools", "tEvo"},
        {"group=Acme/Tools", "tEvo"},
        {"group=..", "tEvo"},
        {"group=C:", "tEvo"},
        {"group=Acme.", "tEvo"},
        {"group=Acme*", "tEvo"},
        {"group=" + std::string(GROUP_FIELD_SIZE - 1, 'g'), nullptr},  // the longest that fits
        {"group=" + std::string(GROUP_FIELD_SIZE, 'g'), "tEvo"},       // never cut
    };
    for (const Case& c : cases) {
        char field[GROUP_FIELD_SIZE];
        const char* group = ChooseShortcutGroup(ViewOf(c.script), field);
        EXPECT_EQ(c.group ? std::string(c.group) : std::string(GROUP_FIELD_SIZE - 1, 'g'), group)
            << c.script.substr(0, 40);
    }
}
