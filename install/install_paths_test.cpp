/*
 * Checks how package paths become install targets and how an uninstall entry is composed and
 * recognised. Several tests work at the exact edge of a field, with one text that just fills it
 * and one that is too long, because a cut path, key or command would name something else. The
 * values covered are those the install step registers: the key, the commands, the icon and the
 * size.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "install/file_target.h"
#include "install/uninstall_entry.h"
#include "package/safe_path.h"
#include "script/script_keys.h"
#include "tests/util/node_tree_test_util.h"

struct TargetCase {
    const char* relative;
    const char* directoryPart;
    const char* outputPath;
};

TEST(FileTarget, SplitsAtTheLastBackslash)
{
    // For "a\b\c.txt" the last backslash is at index 3, so the directory part is the 3 bytes
    // "a\b". In "\a\x.txt" the cut is at 2, not 0, so the leading backslash stays and doubles the
    // one after "I".
    const TargetCase cases[] = {
        {"readme.txt", "", "I\\readme.txt"},
        {"data\\a.dat", "data", "I\\data\\a.dat"},
        {"a\\b\\c.txt", "a\\b", "I\\a\\b\\c.txt"},
        {"\\x.txt", "", "I\\x.txt"},             // a lone leading backslash is dropped
        {"\\a\\x.txt", "\\a", "I\\\\a\\x.txt"},  // not when it is not the only one
        {"sub\\", "sub", "I\\sub\\"},            // empty base name
        {"", "", "I\\"},
        {"a\\\\b.txt", "a\\", "I\\a\\\\b.txt"},
    };
    for (const TargetCase& c : cases) {
        FileTarget target;
        EXPECT_TRUE(target.Compose("I", c.relative, (uint32_t)strlen(c.relative))) << c.relative;
        EXPECT_STREQ(c.directoryPart, target.directoryPart) << c.relative;
        EXPECT_STREQ(c.outputPath, target.outputPath) << c.relative;
    }
}

TEST(FileTarget, UsesOnlyTheGivenLength)
{
    FileTarget target;
    // 7 is the length of "a\b.txt"; the search for the last backslash and the copy both stop
    // there, so the relative path needs no terminator.
    EXPECT_TRUE(target.Compose("I", "a\\b.txtGARBAGE", 7));
    EXPECT_STREQ("I\\a\\b.txt", target.outputPath);
}

TEST(FileTarget, RefusesWhatDoesNotFitItsField)
{
    // 241 bytes and a backslash take 242, which leaves 512 - 1 - 242 = 269 for the name; together
    // they fill the field's 511 text bytes.
    std::string installDir(241, 'd');
    std::string fits(OUTPUT_PATH_SIZE - 1 - 242, 'f');
    FileTarget target;
    EXPECT_TRUE(target.Compose(installDir.c_str(), fits.c_str(), (uint32_t)fits.size()));
    EXPECT_EQ(OUTPUT_PATH_SIZE - 1, strlen(target.outputPath));

    std::string tooLong = fits + "f";
    EXPECT_FALSE(target.Compose(installDir.c_str(), tooLong.c_str(), (uint32_t)tooLong.size()));
    EXPECT_STREQ("", target.outputPath);

    // The directory part has its own, smaller field.
    std::string deepDir = std::string(DIRECTORY_PART_SIZE, 'x') + "\\f";
    // 256 bytes of directory need 257 with the terminator, while the output path would be only 260
    // bytes and fit. One failing part is enough to empty both fields.
    EXPECT_FALSE(target.Compose("I", deepDir.c_str(), (uint32_t)deepDir.size()));
    EXPECT_STREQ("", target.directoryPart);
    EXPECT_STREQ("", target.outputPath);
}

TEST(IsSafeRelativePath, RefusesWhatLeavesTheDirectory)
{
    // A ".." part is refused even where the path climbs no higher than it went down, as in "a\..",
    // but dots inside a name such as "a..b" pass. Two leading separators of either kind are
    // refused, since Windows reads them as the start of a server path.
    struct Case {
        const char* path;
        bool safe;
    } cases[] = {
        {"readme.txt", true},
        {"data\\a.dat", true},
        {"\\x.txt", true},  // one leading backslash stays inside
        {"", true},
        {".\\a", true},
        {"a..b\\c", true},
        {"..a", true},
        {"..", false},
        {"..\\x", false},
        {"a\\..\\..\\x", false},
        {"a\\..", false},
        {"a/../x", false},   // Windows splits at '/' too
        {"... \\x", false},  // trailing dots and blanks fall away
        {".. \\x", false},
        {"C:\\x", false},
        {"C:x", false},
        {"a\\b:c", false},
        {"\\\\server\\share\\x", false},
        {"//server/x", false},
        {"\\/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.safe, IsSafeRelativePath(c.path)) << c.path;
}

TEST(UninstallEntry, ComposesKeyAndCommand)
{
    char field[UNINSTALL_COMMAND_SIZE];
    EXPECT_TRUE(ComposeUninstallerPath(field, sizeof field, "C:\\WINDOWS"));
    EXPECT_STREQ("C:\\WINDOWS\\tEvoUninstall.exe", field);

    char key[UNINSTALL_KEY_PATH_SIZE];
    // The title goes in unchanged, so its backslash makes "App" a subkey of "My". Such nesting is
    // why RemoveEarlierEntry leaves a key with subkeys alone.
    EXPECT_TRUE(ComposeUninstallKeyPath(key, sizeof key, "My\\App"));
    EXPECT_STREQ("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\My\\App", key);

    // A blank in the program path would end the program name early, so that case expects quotes
    // around it; the log path is quoted in both cases.
    struct Case {
        const char* windowsDir;
        const char* command;
    } cases[] = {
        {"C:\\WINDOWS",
         "C:\\WINDOWS\\tEvoUninstall.exe \"C:\\Program Files\\tEvo\\Demo\\uninstall.inf\""},
        {"C:\\My Windows",
         "\"C:\\My Windows\\tEvoUninstall.exe\" \"C:\\Program Files\\tEvo\\Demo\\uninstall.inf\""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ComposeUninstallCommand(field, sizeof field, c.windowsDir,
                                            "C:\\Program Files\\tEvo\\Demo\\uninstall.inf"));
        EXPECT_STREQ(c.command, field);
    }
}

TEST(UninstallEntry, RefusesWhatDoesNotFit)
{
    // The longest log path (255) does not leave room for the command.
    std::string logPath(255, 'l');
    char field[UNINSTALL_COMMAND_SIZE];
    EXPECT_FALSE(ComposeUninstallCommand(field, sizeof field, "C:\\WINDOWS", logPath.c_str()));
    EXPECT_STREQ("", field);
    // Exactly full: prefix (28) + blank + two quotes + log path = 255.
    std::string fitting(255 - 28 - 3, 'l');
    EXPECT_TRUE(ComposeUninstallCommand(field, sizeof field, "C:\\WINDOWS", fitting.c_str()));
    EXPECT_EQ(255u, strlen(field));

    char key[UNINSTALL_KEY_PATH_SIZE];
    std::string title(511, 't');
    EXPECT_FALSE(ComposeUninstallKeyPath(key, sizeof key, title.c_str()));
    EXPECT_TRUE(ComposeUninstallKeyPath(key, sizeof key, title.substr(0, 511 - 52).c_str()));
}

TEST(UninstallEntry, NumbersTheKeyOfAnotherFolder)
{
    const std::string prefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    // 52 bytes of prefix and backslash; a numbered key adds four.
    const std::string full(511 - 52, 't'), roomForNumber(511 - 56, 't');
    // Number 1 adds nothing; the others append the number in brackets. A title of 459 bytes
    // therefore fits only as number 1, and one of 455 fits with a number: 52 + 455 + 4 = 511.
    // ChooseEntryKey goes on to the next number after a refusal.
    struct Case {
        std::string title;
        uint32_t number;
        bool fits;
        std::string key;  // when it fits
    } cases[] = {
        {"Demo", 1, true, prefix + "Demo"},
        {"Demo", 2, true, prefix + "Demo (2)"},
        {"Demo", 9, true, prefix + "Demo (9)"},
        {full, 1, true, prefix + full},
        {full, 2, false, ""},
        {roomForNumber, 5, true, prefix + roomForNumber + " (5)"},
        {roomForNumber + "t", 5, false, ""},
    };
    for (const Case& c : cases) {
        // Eight spare bytes lie behind the size passed in, so a write just past the field shows up
        // without leaving the array.
        char key[UNINSTALL_KEY_PATH_SIZE + 8];
        memset(key, 'x', sizeof key);
        EXPECT_EQ(c.fits, ComposeUninstallKeyPath(key, UNINSTALL_KEY_PATH_SIZE, c.title.c_str(),
                                                  c.number))
            << c.title.size() << " " << c.number;
        EXPECT_EQ(c.key, key) << c.number;
        // Nothing past the field.
        for (uint32_t i = UNINSTALL_KEY_PATH_SIZE; i < sizeof key; ++i)
            EXPECT_EQ('x', key[i]);
    }
}

// The setup removes an earlier entry only when it runs the uninstaller on
// this very log, however the log's path was spelled.
TEST(UninstallEntry, KnowsAnEntryThatRunsThisLog)
{
    const char* log = "C:\\Program Files\\tEvo\\Upg\\uninstall.inf";
    // RemoveEarlierEntry may delete a key on a true answer, so a wrong match would drop another
    // product's entry. Letter case and a doubled backslash make no difference, but the log must be
    // the quoted argument of the uninstaller: without quotes, or as the program itself, it does
    // not count.
    struct Case {
        const char* command;
        bool runsLog;
    } cases[] = {
        {"C:\\WINDOWS\\tEvoUninstall.exe \"C:\\Program Files\\tEvo\\Upg\\uninstall.inf\"", true},
        {"\"C:\\My Windows\\tEvoUninstall.exe\" \"c:\\program files\\TEVO\\upg\\uninstall.inf\"",
         true},
        {"C:\\WINDOWS\\tEvoUninstall.exe \"C:\\Program Files\\tEvo\\Upg\\\\uninstall.inf\"", true},
        {"C:\\WINDOWS\\tEvoUninstall.exe \"C:\\Program Files\\tEvo\\Other\\uninstall.inf\"", false},
        {"C:\\WINDOWS\\tEvoUninstall.exe C:\\Program Files\\tEvo\\Upg\\uninstall.inf", false},
        {"MsiExec.exe /X{12345678-1234-1234-1234-123456789012}", false},
        {"\"C:\\Program Files\\tEvo\\Upg\\uninstall.inf\" /S", false},
        {"\"", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.runsLog, UninstallCommandRunsLog(c.command, log, nullptr)) << c.command;
}

TEST(UninstallEntry, QuietCommandRunsTheUninstallerWithS)
{
    char field[UNINSTALL_COMMAND_SIZE];
    EXPECT_TRUE(ComposeUninstallCommand(field, sizeof field, "C:\\WINDOWS", "C:\\A\\uninstall.inf",
                                        true));
    EXPECT_STREQ("C:\\WINDOWS\\tEvoUninstall.exe /S \"C:\\A\\uninstall.inf\"", field);
    // Three bytes more than the plain command: refused, never cut, where the plain one fits.
    std::string fitting(255 - 28 - 3, 'l');
    EXPECT_FALSE(ComposeUninstallCommand(field, sizeof field, "C:\\WINDOWS", fitting.c_str(), true));
    // On this refusal WriteFullEntry leaves out "QuietUninstallString", and the plain command
    // still stands.
    EXPECT_STREQ("", field);
}

TEST(UninstallEntry, DisplayIconIsTheFirstShortcutsProgram)
{
    // The program is the text before the first comma with its arguments dropped, so "demo.exe
    // /s,Demo" gives demo.exe below the install directory. An entry with no program, such as
    // ",Demo" or " /s", gives no value.
    struct Case {
        std::string script;
        const char* icon;  // null: no value
    } cases[] = {
        {"icon=demo.exe /s,Demo\nicon=other.exe", "C:\\I\\demo.exe"},
        {"appname=x\nicon=bin\\app.exe", "C:\\I\\bin\\app.exe"},
        {"icon=app.exe,Name, with commas", "C:\\I\\app.exe"},
        // Written as Windows resolves it.
        {"icon=bin/tool.exe", "C:\\I\\bin\\tool.exe"},
        {"icon=.\\bin\\..\\\\tool.exe", "C:\\I\\tool.exe"},
        {"appname=x", nullptr},
        {"icon=,Demo", nullptr},
        {"icon= /s", nullptr},
        {"icon=" + std::string(ENTRY_FIELD_SIZE, 'x'), nullptr},  // skipped as a shortcut too
    };
    for (const Case& c : cases) {
        char field[UNINSTALL_COMMAND_SIZE] = "";
        ScriptView view{c.script.data(), (uint32_t)c.script.size()};
        EXPECT_EQ(c.icon != nullptr, ComposeDisplayIcon(field, sizeof field, view, "C:\\I"))
            << c.script.substr(0, 40);
        if (c.icon)
            EXPECT_STREQ(c.icon, field);
    }
    char small[8];
    const std::string script = "icon=longname.exe";
    // "I\longname.exe" is 14 bytes and needs 15 with its terminator, so an 8-byte field refuses
    // it.
    EXPECT_FALSE(ComposeDisplayIcon(small, sizeof small,
                                    ScriptView{script.data(), (uint32_t)script.size()}, "I"));
}

TEST(UninstallEntry, EstimatedSizeIsTheFilesInKbRoundedUp)
{
    // Sizes are summed before rounding: 1000 + 24 + 1 = 1025 gives 2, where rounding each file by
    // itself would give 3.
    struct Case {
        std::vector<size_t> sizes;
        uint32_t kb;
    } cases[] = {
        {{}, 0}, {{0}, 0}, {{1}, 1}, {{1024}, 1}, {{1025}, 2}, {{1000, 24, 1}, 2},
    };
    for (const Case& c : cases) {
        PackageNode root;
        // Script and license nodes must not count: the 5000 license bytes alone would turn the
        // expected 0 of the case without files into 5.
        nodetest::AddChild(root, nodetest::NewNode(NODE_SCRIPT, "title=x"));
        nodetest::AddChild(root, nodetest::NewNode(NODE_LICENSE, std::string(5000, 'l')));
        for (size_t size : c.sizes)
            nodetest::AddFile(root, "f", std::string(size, 'x'));
        EXPECT_EQ(c.kb, EstimatedSizeKb(root)) << c.sizes.size();
    }
}
