// An install into a folder that already holds a product: the earlier log's
// records are carried into the new one by the uninstaller's rules, each
// once; an install into an empty folder writes the log it always wrote.
//
// The tests run in a temporary current folder, where a Windows path such as
// "C:\P\tEvo\Upg\uninstall.inf" is one plain file name: the writer and the
// reader meet in real files with the paths they meet on Windows.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/util/log_test_util.h"
#include "install/uninstall_log.h"

using logtest::ReadFile;
using logtest::TempCurrentFolder;
using logtest::WriteFile;

namespace {

const std::string I = "C:\\P\\tEvo\\Upg";
const std::string L = I + "\\uninstall.inf";
const std::string P = "C:\\Menu\\Programs\\tEvo";
const std::string KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const LogFolders FOLDERS = {"C:\\Menu\\Programs", "C:\\WINDOWS", nullptr};

// What one run of the install step adds, as "file=", "dir=" or "regkey=" lines.
typedef std::vector<std::string> Records;

std::string Lines(const Records& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Runs the log as the setup does: open in I (carrying a log found there),
// then the install step's records, then the last "dir=".
std::string Install(const Records& step, const LogFolders* folders = &FOLDERS)
{
    EXPECT_TRUE(UninstallLog::Open(I.c_str(), folders));
    for (const std::string& record : step) {
        size_t eq = record.find('=');
        std::string kind = record.substr(0, eq), value = record.substr(eq + 1);
        if (kind == "file")
            UninstallLog::AddFile(value.c_str());
        else if (kind == "dir")
            UninstallLog::AddDir(value.c_str());
        else
            UninstallLog::AddRegKey(value.c_str());
    }
    UninstallLog::AddDir(I.c_str());
    UninstallLog::Close();
    return ReadFile(L);
}

// Version 1 and version 2 of a product, as their install steps log them.
const Records V1 = {"regkey=" + KEY + "Upg 1.0", "file=" + I + "\\a.exe", "file=" + I + "\\b.txt",
                    "file=" + I + "\\c.txt",     "dir=" + P,              "file=" + P + "\\Upg.lnk",
                    "file=" + I + "\\v1.ini"};
const Records V2 = {"regkey=" + KEY + "Upg 2.0",  "file=" + I + "\\a.exe",
                    "file=" + I + "\\data\\d.txt", "dir=" + I + "\\data",
                    "file=" + I + "\\data\\e.txt", "dir=" + I + "\\data",
                    "dir=" + P,                    "file=" + P + "\\Upg.lnk"};
const Records HEAD = {"file=" + L, "dir=" + I};

Records Join(std::initializer_list<Records> parts)
{
    Records all;
    for (const Records& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(LogMerge, EarlierLogTimesNewInstallGivesTheMergedLog)
{
    TempCurrentFolder folder;
    const std::string longName(300, 'n');
    struct Case {
        const char* what;
        const char* earlier;  // null: no log in the folder
        Records step;
        Records merged;
    } cases[] = {
        {"an empty folder: the log as it always was", nullptr, V2,
         Join({HEAD, V2, {"dir=" + I}})},
        {"upgrade: every version's files in the one log", "v1", V2,
         Join({HEAD,
               {"regkey=" + KEY + "Upg 1.0", "file=" + I + "\\a.exe", "file=" + I + "\\b.txt",
                "file=" + I + "\\c.txt", "dir=" + P, "file=" + P + "\\Upg.lnk",
                "file=" + I + "\\v1.ini"},
               {"regkey=" + KEY + "Upg 2.0", "file=" + I + "\\data\\d.txt", "dir=" + I + "\\data",
                "file=" + I + "\\data\\e.txt", "dir=" + I + "\\data", "dir=" + I}})},
        {"reinstall: no record twice", "v2", V2,
         Join({HEAD,
               {"regkey=" + KEY + "Upg 2.0", "file=" + I + "\\a.exe", "file=" + I + "\\data\\d.txt",
                "dir=" + I + "\\data", "file=" + I + "\\data\\e.txt", "dir=" + P,
                "file=" + P + "\\Upg.lnk", "dir=" + I}})},
        {"a forged log carries nothing outside the product", "forged", {"file=" + I + "\\a.exe"},
         Join({HEAD, {"file=" + I + "\\mine.txt", "file=" + I + "\\a.exe", "dir=" + I}})},
        {"another spelling of a path is the same record", "spelled", {"file=" + I + "\\a.exe"},
         Join({HEAD, {"file=c:\\p\\TEVO\\Upg\\A.EXE", "dir=" + I}})},
        {"a path longer than MAX_PATH is carried", "long", {},
         Join({HEAD, {"file=" + I + "\\" + longName + "\\f.txt", "dir=" + I + "\\" + longName,
                      "dir=" + I}})},
        {"a file that is no log is emptied as before", "not a log", V2,
         Join({HEAD, V2, {"dir=" + I}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(L.c_str());
        std::string earlier = c.earlier ? c.earlier : "";
        if (earlier == "v1")
            Install(V1, nullptr);
        else if (earlier == "v2")
            Install(V2, nullptr);
        else if (earlier == "forged")
            WriteFile(L, Lines({"file=" + L, "dir=" + I, "file=C:\\WINDOWS\\win.ini",
                                "dir=C:\\WINDOWS", "regkey=Software\\Classes",
                                "regkey=" + KEY.substr(0, KEY.size() - 1),
                                "file=C:\\WINDOWS\\tEvoUninstall.exe",
                                "file=" + I + "\\..\\..\\boot.ini", "file=" + I,
                                "file=" + I + "\\mine.txt", "file=D:\\" + longName}));
        else if (earlier == "spelled")
            WriteFile(L, Lines({"file=c:\\p\\tevo\\upg\\uninstall.inf", "dir=c:\\p\\tevo\\upg",
                                "file=c:\\p\\TEVO\\Upg\\A.EXE"}));
        else if (earlier == "long")
            WriteFile(L, Lines({"file=" + L, "file=" + I + "\\" + longName + "\\f.txt",
                                "dir=" + I + "\\" + longName}));
        else if (earlier == "not a log")
            WriteFile(L, "[Setup]\r\nfile=" + I + "\\a.exe\r\n");
        EXPECT_EQ(Lines(c.merged), Install(c.step));
    }
    unlink(L.c_str());
}

// After an upgrade the same setup run again and again writes the same log:
// each record once (the first and last "dir=" excepted: both name the
// install folder).
TEST(LogMerge, ReinstallingAgainChangesNothing)
{
    TempCurrentFolder folder;
    Install(V1);
    Install(V2);
    const std::string reinstalled = Install(V2);
    EXPECT_EQ(reinstalled, Install(V2));
    EXPECT_EQ(reinstalled, Install(V2));
    EXPECT_EQ(1u + 7 + 1 + 4 + 1, (size_t)std::count(reinstalled.begin(), reinstalled.end(), '\n'));
    unlink(L.c_str());
}

// An earlier log that is there but cannot be read whole is not emptied:
// the new records follow its own.
TEST(LogMerge, AnUnreadableEarlierLogIsAddedTo)
{
    TempCurrentFolder folder;
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    const std::string earlier = Lines({"file=" + L, "file=" + I + "\\old.txt"});
    WriteFile(L, earlier);
    chmod(L.c_str(), 0200);  // write only
    ASSERT_TRUE(UninstallLog::Open(I.c_str(), &FOLDERS));
    UninstallLog::AddFile((I + "\\new.txt").c_str());
    UninstallLog::Close();
    chmod(L.c_str(), 0600);
    EXPECT_EQ(earlier + Lines({"file=" + L, "dir=" + I, "file=" + I + "\\new.txt"}), ReadFile(L));
    unlink(L.c_str());
}

}  // namespace

TEST(LogMerge, AnUpgradeKeepsTheEarlierVersionsGroupFolder)
{
    // Version 1 put its shortcut in the group folder "Acme", version 2 in
    // "Acme Tools": one uninstall must remove both, so both are carried.
    // The Programs folder itself, or a folder two levels down that names no
    // group above it, is not.
    TempCurrentFolder folder;
    const std::string programs = "C:\\Menu\\Programs";
    const Records v1 = {"regkey=" + KEY + "Upg 1.0", "file=" + I + "\\a.exe",
                        "dir=" + programs + "\\Acme", "file=" + programs + "\\Acme\\Upg.lnk",
                        "dir=" + programs, "file=" + programs + "\\Other\\x.lnk",
                        "dir=" + programs + "\\Other\\Deeper"};
    const Records v2 = {"regkey=" + KEY + "Upg 2.0", "file=" + I + "\\a.exe",
                        "dir=" + programs + "\\Acme Tools",
                        "file=" + programs + "\\Acme Tools\\Upg.lnk"};
    unlink(L.c_str());
    Install(v1, nullptr);
    EXPECT_EQ(Lines(Join({HEAD,
                          {"regkey=" + KEY + "Upg 1.0", "file=" + I + "\\a.exe",
                           "dir=" + programs + "\\Acme", "file=" + programs + "\\Acme\\Upg.lnk",
                           "regkey=" + KEY + "Upg 2.0", "dir=" + programs + "\\Acme Tools",
                           "file=" + programs + "\\Acme Tools\\Upg.lnk", "dir=" + I}})),
              Install(v2));
}
