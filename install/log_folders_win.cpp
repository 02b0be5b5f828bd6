#include "install/log_folders_win.h"

#include <windows.h>

#include "install/shortcut_plan.h"
#include "install/shortcut_win.h"
#include "shared/lead_bytes.h"

static char g_programs[SHORTCUT_FIELD_SIZE];
static char g_windowsDir[MAX_PATH];
static bool g_leadBytes[256];
static LogFolders g_folders;

static void ReadLeadBytes(bool table[256])
{
    CPINFO info;
    bool twoByte = GetCPInfo(CP_ACP, &info) && info.MaxCharSize >= 2;
    FillLeadBytes(info.LeadByte, twoByte ? MAX_LEADBYTES : 0, table);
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
