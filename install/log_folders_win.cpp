#include "install/log_folders_win.h"

#include <windows.h>
#include <string.h>

#include "install/shortcut_plan.h"
#include "install/shortcut_win.h"

static char g_programs[SHORTCUT_FIELD_SIZE];
static char g_windowsDir[MAX_PATH];
static bool g_leadBytes[256];
static LogFolders g_folders;

static void ReadLeadBytes(bool table[256])
{
    memset(table, 0, 256);
    CPINFO info;
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize < 2)
        return;
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2) {
        for (int c = info.LeadByte[i]; c <= info.LeadByte[i + 1]; ++c)
            table[c] = true;
    }
}

const LogFolders* ReadLogFolders()
{
    ReadProgramsFolder(g_programs, sizeof g_programs);
    UINT length = GetWindowsDirectoryA(g_windowsDir, sizeof g_windowsDir);
    ReadLeadBytes(g_leadBytes);
    g_folders.programsFolder = g_programs;
    g_folders.windowsDir = length > 0 && length < sizeof g_windowsDir ? g_windowsDir : nullptr;
    g_folders.lead = g_leadBytes;
    return &g_folders;
}
