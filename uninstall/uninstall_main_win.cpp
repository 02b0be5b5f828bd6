// tevo-uninstall: removes a product that a tEvo setup installed, as its
// uninstall log names it. Windows starts it from the product's entry in the
// Uninstall list:  tEvoUninstall.exe [/S] "<install dir>\uninstall.inf"
// Exit code 0 when everything named was removed or was already gone, or
// the user chose not to uninstall; 1 otherwise.
#include <string.h>
#include <windows.h>

#include "shared/text_code_page.h"
#include "shared/uninstall_log_format.h"
#include "shared/wide_text_win.h"
#include "uninstall/removal.h"
#include "uninstall/system_ops_win.h"
#include "uninstall/uninstall_command.h"
#include "uninstall/uninstall_text.h"

static const int EXIT_DONE = 0;
static const int EXIT_LEFT = 1;

static void Show(bool silent, const char* text, UINT type)
{
    if (!silent)
        ShowMessageBox(nullptr, text, UNINSTALL_CAPTION, type | MB_SETFOREGROUND);
}

static int Refuse(bool silent, LogProblem problem, const char* path)
{
    char text[MESSAGE_CAPACITY];
    ComposeLogProblem(text, sizeof text, problem, path);
    Show(silent, text, MB_OK | MB_ICONERROR);
    return EXIT_LEFT;
}

// Feeds the whole log to the plan in pieces. False, with the reason, when
// it cannot be read or is no log; nothing has been removed then.
static bool ReadLog(const char* path, UninstallPlan& plan, LogProblem* problem)
{
    HANDLE file = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        *problem = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? LOG_MISSING
                                                                                  : LOG_UNREADABLE;
        return false;
    }
    LogReader reader(UninstallPlan::AddRecord, &plan);
    char piece[2048];
    DWORD got = 0;
    BOOL read;
    while ((read = ReadFile(file, piece, sizeof piece, &got, nullptr)) && got > 0)
        reader.Feed(piece, got);
    CloseHandle(file);
    reader.Finish();
    *problem = !read ? LOG_UNREADABLE : !reader.IsLog() ? LOG_NOT_A_LOG : LOG_TOO_LARGE;
    return read && reader.IsLog() && !plan.outOfMemory;
}

static int Uninstall(bool silent, const char* fullLogPath, UninstallPlan& plan)
{
    static bool leadBytes[256];
    ReadTextLeadBytes(leadBytes);
    char programs[PATH_CAPACITY];
    ReadProgramsFolder(programs, sizeof programs);
    char windowsDir[PATH_CAPACITY];
    const bool haveWindowsDir = ReadWindowsDirectory(windowsDir, sizeof windowsDir);
    if (!plan.Begin(fullLogPath, programs, haveWindowsDir ? windowsDir : nullptr, leadBytes))
        return Refuse(silent, LOG_UNREADABLE, fullLogPath);
    char programFiles[PATH_CAPACITY];
    for (uint32_t which = 0; which < PROGRAM_FILES_FOLDERS; ++which)
        if (ReadProgramFilesDir(which, programFiles, sizeof programFiles) &&
            plan.SetProgramFiles(programFiles))
            break;
    SetEntryLog(plan.logPath, plan.lead);
    LogProblem problem;
    if (!ReadLog(fullLogPath, plan, &problem))
        return Refuse(silent, problem, fullLogPath);

    char title[KEY_PATH_CAPACITY];
    plan.Title(title, sizeof title);
    char text[MESSAGE_CAPACITY];
    if (!silent) {
        ComposeQuestion(text, sizeof text, title);
        if (ShowMessageBox(nullptr, text, UNINSTALL_CAPTION,
                           MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
            return EXIT_DONE;
    }
    // A process's current folder cannot be removed: leave the product's.
    if (haveWindowsDir)
        SetCurrentDirectoryW(Wide(windowsDir));
    RunRemoval(plan, WINDOWS_UNINSTALL_OPS);
    const bool removed = RemovedEverything(plan);
    ComposeOutcome(text, sizeof text, plan, title);
    Show(silent, text, MB_OK | (removed ? MB_ICONINFORMATION : MB_ICONWARNING));
    return removed ? EXIT_DONE : EXIT_LEFT;
}

enum CommandRead {
    COMMAND_READ,
    COMMAND_NOT_ONE,       // the command line is not an uninstaller's
    COMMAND_NO_LOG,        // it names no log
    COMMAND_NO_FULL_PATH,  // the log's path cannot be made full
};

// The command line in the texts' code page, parsed; its log path made full
// as Windows opens it (a path relative to the current folder too).
static CommandRead ReadCommand(UninstallCommand& command, char (&full)[PATH_CAPACITY],
                               const char*& commandLine)
{
    commandLine = CommandLineText();
    full[0] = 0;
    if (!ParseUninstallCommand(commandLine, &command))
        return COMMAND_NOT_ONE;
    if (!command.logPath[0])
        return COMMAND_NO_LOG;
    wchar_t wide[PATH_CAPACITY];
    DWORD length = GetFullPathNameW(Wide(command.logPath), PATH_CAPACITY, wide, nullptr);
    return length > 0 && length < PATH_CAPACITY && Narrow(wide, full, sizeof full)
               ? COMMAND_READ
               : COMMAND_NO_FULL_PATH;
}

// Whether the log starts with the UTF-8 mark.
static bool StartsWithUtf8Mark(const char* path)
{
    char mark[LOG_UTF8_MARK_SIZE] = {};
    DWORD got = 0;
    HANDLE file = CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ReadFile(file, mark, sizeof mark, &got, nullptr);
        CloseHandle(file);
    }
    return got == sizeof mark && memcmp(mark, LOG_UTF8_MARK, sizeof mark) == 0;
}

static int RunUninstaller()
{
    // A log that starts with the UTF-8 mark is read, and its paths used, in
    // UTF-8, in which the command line is read first; any other log in the
    // system's code page, which the setups of packages that record none
    // write, and the command line is read again in that.
    g_textCodePage = CODE_PAGE_UTF8;
    UninstallCommand command;
    char full[PATH_CAPACITY];
    const char* commandLine;
    CommandRead read = ReadCommand(command, full, commandLine);
    if (read != COMMAND_READ || !StartsWithUtf8Mark(full)) {
        g_textCodePage = 0;
        read = ReadCommand(command, full, commandLine);
    }
    if (read == COMMAND_NOT_ONE)
        return Refuse(command.silent, LOG_UNREADABLE, commandLine);
    if (read == COMMAND_NO_LOG)
        return Refuse(command.silent, LOG_NOT_GIVEN, nullptr);
    if (read == COMMAND_NO_FULL_PATH)
        return Refuse(command.silent, LOG_UNREADABLE, command.logPath);
    UninstallPlan plan = {};
    int exitCode = Uninstall(command.silent, full, plan);
    plan.Free();
    return exitCode;
}

// The process starts here, without the C runtime's start-up code, as the
// setup does: the C library lives in msvcrt.dll, which sets itself up when
// it is loaded, and nothing here needs constructing before it runs. Only the
// linker calls it: it stays visible in the program compiled whole.
extern "C" __attribute__((force_align_arg_pointer, externally_visible)) void __stdcall
TevoUninstallEntry()
{
    ExitProcess((UINT)RunUninstaller());
}
