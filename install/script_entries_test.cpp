#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/install_test_util.h"
#include "install/script_entries.h"

using installtest::CapturedLog;

namespace {
std::vector<std::string> g_made;

bool RecordShortcut(char* target, char* name)
{
    g_made.push_back(target == name ? std::string("same:") + target : std::string(target) + "|" + name);
    return true;
}
}  // namespace

TEST(ScriptEntries, ShortcutsComeInScriptOrderAndLongOnesAreSkipped)
{
    std::string tooLong = "icon=" + std::string(ENTRY_FIELD_SIZE, 'x') + ",Long\n";
    std::string script = "icon=a.exe,A\r\nappname=x\nicon=b.exe /s\n" + tooLong + "ICON=c.exe ,C, D";
    installtest::SetScript(script.c_str());
    g_made.clear();
    ForEachShortcutEntry(RecordShortcut);
    EXPECT_EQ(std::vector<std::string>({"a.exe|A", "same:b.exe /s", "c.exe |C, D"}), g_made);
    installtest::SetScript("");
}

TEST(ScriptEntries, ExtraFilesAreLoggedOnlyInsideTheInstallDirectory)
{
    CapturedLog log;
    installtest::SetInstallDir("C:\\Program Files\\tEvo\\Demo");
    std::string tooLong = "del=" + std::string(ENTRY_FIELD_SIZE, 'x') + "\n";
    std::string script = "del=demo.ini\ndel=a=b.ini\ndel=..\\..\\boot.ini\ndel=C:\\x\n" + tooLong +
                         "del=\\\\srv\\x\ndel=sub\\c.cfg";
    installtest::SetScript(script.c_str());
    LogExtraFiles();
    EXPECT_EQ("file=C:\\Program Files\\tEvo\\Demo\\demo.ini\r\n"
              "file=C:\\Program Files\\tEvo\\Demo\\a=b.ini\r\n"
              "file=C:\\Program Files\\tEvo\\Demo\\sub\\c.cfg\r\n",
              log.Text());
    installtest::SetScript("");
}

TEST(ScriptEntries, NothingHappensWithoutEntriesOrLog)
{
    installtest::SetScript("title=x");
    g_made.clear();
    ForEachShortcutEntry(RecordShortcut);
    EXPECT_TRUE(g_made.empty());
    installtest::SetScript("del=a.ini");
    LogExtraFiles();  // no log open: nothing written, nothing fails
    installtest::SetScript("");
}
