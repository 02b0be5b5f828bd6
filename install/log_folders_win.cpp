/*
 * Gathers what an earlier log is checked against into one static record, so each call overwrites
 * what the last one returned.
 */
#include "install/log_folders_win.h"

#include <windows.h>

#include "install/lead_bytes_win.h"
#include "install/shortcut_plan.h"
#include "install/shortcut_win.h"

static char g_programs[SHORTCUT_FIELD_SIZE];
static char g_windowsDir[MAX_PATH];
static LogFolders g_folders;

const LogFolders* ReadLogFolders()
{
    ReadProgramsFolder(g_programs, sizeof g_programs);
    UINT length = GetWindowsDirectoryA(g_windowsDir, sizeof g_windowsDir);
    g_folders.programsFolder = g_programs;
    // Zero means failure, and a length of the buffer size or more means the path did not fit.
    g_folders.windowsDir = length > 0 && length < sizeof g_windowsDir ? g_windowsDir : nullptr;
    g_folders.lead = SystemLeadBytes();
    return &g_folders;
}
