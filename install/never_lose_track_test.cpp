// Whatever stops an install, every file of the product on disk, of this
// version or an earlier one in the folder, is named by the log on disk at
// that moment: the install is stopped after each file in turn, through the
// file-system seam, and the log's bytes on disk (nothing flushed or closed
// after the stop) are read by the uninstaller's reader and checks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "shared/log_reader.h"
#include "shared/uninstall_plan.h"
#include "install/extract_files.h"
#include "tests/util/install_tree_test_util.h"
#include "tests/util/log_test_util.h"
#include "install/uninstall_log.h"

using logtest::ReadFile;
using logtest::TempCurrentFolder;
using logtest::WriteFile;

namespace {

const std::string I = "C:\\P\\tEvo\\Upg";
const std::string L = I + "\\uninstall.inf";
const LogFolders FOLDERS = {"C:\\Menu\\Programs", "C:\\WINDOWS", nullptr};

// How the file-system seam stops the install at file number `stopAt`.
enum Stop {
    STOP_OPEN_FAILS,   // the file cannot be opened (in use, denied)
    STOP_WRITE_SHORT,  // a partial file: a full disk, or the setup killed while it writes
    STOP_KILLED,       // the setup killed as the file is made: there, empty
};

struct Injected {
    uint32_t stopAt;
    Stop stop;
    uint32_t calls;
};
Injected g_injected;

void MakeFolder(const char* path)
{
    mkdir(path, 0700);
}

ExtractResult WriteOrStop(const char* path, const FileContents& contents)
{
    const uint8_t* data = contents.node->Data();
    const uint32_t size = contents.node->Size();
    if (g_injected.calls++ != g_injected.stopAt)
        return WriteWholeFile(path, data, size);
    if (g_injected.stop == STOP_OPEN_FAILS)
        return EXTRACT_OPEN_FAILED;
    WriteWholeFile(path, data, g_injected.stop == STOP_KILLED ? 0 : size / 2);
    return EXTRACT_WRITE_SHORT;
}

const FileSystemOps kStoppingOps = {MakeFolder, WriteOrStop};

// The files in the folder that the log on disk does not name, read as the
// uninstaller reads it.
std::vector<std::string> Unnamed()
{
    UninstallPlan plan = {};
    EXPECT_TRUE(plan.Begin(L.c_str(), FOLDERS.programsFolder, FOLDERS.windowsDir, nullptr));
    LogReader reader(UninstallPlan::AddRecord, &plan);
    const std::string log = ReadFile(L);
    reader.Feed(log.data(), (uint32_t)log.size());
    reader.Finish();
    std::vector<std::string> unnamed;
    for (const std::string& name : TempCurrentFolder::Entries(true)) {
        if (plan.Find(LOG_FILE, name.c_str(), (uint32_t)name.size()) < 0)
            unnamed.push_back(name);
    }
    plan.Free();
    return unnamed;
}

// Version 1 as it was left installed: its files and its log.
void InstallVersion1()
{
    const char* files[] = {"a.exe", "b.txt", "c.txt"};
    std::string log = "file=" + L + "\r\ndir=" + I + "\r\n";
    for (const char* name : files) {
        WriteFile(I + "\\" + name, "version 1");
        log += "file=" + I + "\\" + name + "\r\n";
    }
    WriteFile(L, log + "dir=" + I + "\r\n");
}

TEST(NeverLoseTrack, AnInstallStoppedAfterAnyFileLeavesEveryFileOnDiskNamed)
{
    PackageNode root;
    installtest::AddFile(root, "a.exe", "version 2 program");
    installtest::AddFile(root, "data\\d.txt", "version 2 data");
    installtest::AddFile(root, "data\\deeper\\e.txt", "version 2 more data");
    installtest::AddFile(root, "f.txt", "version 2 text");
    const uint32_t files = 4;
    for (bool upgrade : {false, true}) {
        for (Stop stop : {STOP_OPEN_FAILS, STOP_WRITE_SHORT, STOP_KILLED}) {
            for (uint32_t stopAt = 0; stopAt <= files; ++stopAt) {
                SCOPED_TRACE(std::string(upgrade ? "upgrade" : "empty folder") + ", stop " +
                             std::to_string(stop) + " at file " + std::to_string(stopAt));
                TempCurrentFolder folder;
                if (upgrade)
                    InstallVersion1();
                ASSERT_TRUE(UninstallLog::Open(I.c_str(), &FOLDERS));
                UninstallLog::AddRegKey(
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Upg 2.0");
                g_injected = {stopAt, stop, 0};
                char failed[OUTPUT_PATH_SIZE];
                ExtractResult result =
                    ExtractFiles(root, nullptr, I.c_str(), kStoppingOps, failed, sizeof failed);
                EXPECT_EQ(stopAt == files             ? EXTRACT_OK
                          : stop == STOP_OPEN_FAILS ? EXTRACT_OPEN_FAILED
                                                    : EXTRACT_WRITE_SHORT,
                          result);
                // The log as a crash or power cut would leave it: not closed.
                EXPECT_EQ(std::vector<std::string>(), Unnamed());
                UninstallLog::Close();
            }
        }
    }
    root.Reset();
}

}  // namespace
