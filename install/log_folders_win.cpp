#include "install/log_folders_win.h"

#include <windows.h>

#include "install/lead_bytes_win.h"
#include "install/shortcut_plan.h"
#include "install/shortcut_win.h"
#include "shared/text_code_page.h"
#include "shared/wide_text_win.h"

static char g_programs[SHORTCUT_FIELD_SIZE];
static char g_windowsDir[MAX_PATH];
static LogFolders g_folders;

// A record of the other log form in this setup's: ANSI to UTF-8 for a
// Unicode setup, UTF-8 to ANSI otherwise (what the code page cannot hold
// does not convert, and the record is passed over).
static uint32_t RecodeOtherForm(const char* text, uint32_t length, char* out, uint32_t capacity)
{
    const uint32_t other = g_textCodePage == CODE_PAGE_UTF8 ? CP_ACP : CODE_PAGE_UTF8;
    wchar_t wide[LogReader::MAX_VALUE];
    return RecodeText(other, g_textCodePage, text, length, wide, LogReader::MAX_VALUE, out,
                      capacity);
}

const LogFolders* ReadLogFolders()
{
    ReadProgramsFolder(g_programs, sizeof g_programs);
    g_folders.programsFolder = g_programs;
    g_folders.windowsDir =
        ReadWindowsDirectory(g_windowsDir, sizeof g_windowsDir) ? g_windowsDir : nullptr;
    g_folders.lead = TextLeadBytes();
    g_folders.recode = RecodeOtherForm;
    return &g_folders;
}
