#include <string.h>

#include "install/extract_files.h"
#include "install/fixed_text.h"
#include "install/folder_levels.h"
#include "install/log_folders_win.h"
#include "install/registry_text_win.h"
#include "install/uninstall_log.h"
#include "resources/resource_ids.h"
#include "shared/windows_names.h"
#include "shell/default_path.h"
#include "shell/setup_dialogs_win.h"
#include "shell/setup_state_win.h"
#include "shell/typed_directory.h"

static const char CREATE_CAPTION[] = "Create Directory";

// The folder that holds program files: the registry's "ProgramFilesDir",
// or "c:\program files" when it cannot be read in full.
static void ReadProgramFilesDir(char* dest, uint32_t size)
{
    CopyText(dest, size, DEFAULT_PROGRAM_FILES);
    ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                     "ProgramFilesDir", dest, size);
}

void ProposeInstallDir(char* path, uint32_t size)
{
    if (g_givenDir[0]) {
        CopyText(path, size, g_givenDir);
        return;
    }
    char base[DEFAULT_PATH_SIZE];
    ReadProgramFilesDir(base, sizeof base);
    ComposeDefaultPath(path, size, base, g_setup.appName);
}

static void ProposeDefaultPath(HWND dialog)
{
    char path[DEFAULT_PATH_SIZE];
    ProposeInstallDir(path, sizeof path);
    SetDlgItemTextA(dialog, IDC_TEXT, path);
}

// Under /S (no dialog) nothing is shown.
static void ShowCreateMessage(HWND dialog, const char* folder)
{
    if (!dialog)
        return;
    char text[INSTALL_DIR_SIZE + 64];
    wsprintfA(text, "Unable to create the directory, %s.", folder);
    MessageBoxA(dialog, text, CREATE_CAPTION, MB_OK);
}

// Creates every folder level of the typed directory, parents first. The part
// before the first backslash (a drive such as "c:") is never created by
// itself. On a failure other than "already exists" it names that folder to
// the user and answers false.
static bool CreateFolderChain(HWND dialog, const char* path)
{
    const uint32_t length = (uint32_t)strlen(path);
    const char* firstBackslash = strchr(path, '\\');
    uint32_t level = firstBackslash ? (uint32_t)(firstBackslash - path) : length;
    do {
        level = DeeperFolderLevel(path, length, level);
        char folder[INSTALL_DIR_SIZE];
        CopyTextPart(folder, sizeof folder, path, level);
        if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            g_setup.exitCode = SETUP_EXIT_FAILED;  // unless a later folder installs
            ShowCreateMessage(dialog, folder);
            return false;
        }
    } while (level < length);
    return true;
}

// The folder the dialog proposes the product's folder in: the program
// files folder and TEVO_FOLDER_NAME.
static void ProposedParent(char* dest, uint32_t size)
{
    char base[DEFAULT_PATH_SIZE];
    ReadProgramFilesDir(base, sizeof base);
    if (!JoinPath(dest, size, base, TEVO_FOLDER_NAME))
        JoinPath(dest, size, DEFAULT_PROGRAM_FILES, TEVO_FOLDER_NAME);
}

static void ShowDirectoryMessage(HWND dialog, const char* text)
{
    if (dialog)
        MessageBoxA(dialog, text, CREATE_CAPTION, MB_OK);
}

// Makes the typed directory a plain full path (a relative one below the
// proposed parent folder); false (with a message) when it is no folder a
// product may have to itself or its log path would not fit, so that nothing
// is created for a directory that cannot be used.
static bool ResolveInstallDir(HWND dialog, const char* typed, const LogFolders& folders,
                              char* dest, uint32_t size)
{
    char parent[INSTALL_DIR_SIZE];
    ProposedParent(parent, sizeof parent);
    TypedDirectoryResult result =
        ResolveTypedDirectory(typed, parent, folders.windowsDir, folders.lead, dest, size);
    if (result == TYPED_DIRECTORY_OK && UninstallLog::Fits(dest))
        return true;
    g_setup.exitCode = SETUP_EXIT_FAILED;  // unless a later folder installs
    char text[INSTALL_DIR_SIZE + 128];
    if (result == TYPED_DIRECTORY_NOT_FULL) {
        ShowCreateMessage(dialog, typed);
    } else if (result == TYPED_DIRECTORY_SYSTEM_FOLDER) {
        wsprintfA(text, "%s holds more than this product. Please choose a folder of its own.",
                  typed);
        ShowDirectoryMessage(dialog, text);
    } else {
        wsprintfA(text,
                  "The directory name is too long. Please choose one of at most %u characters.",
                  (unsigned)UninstallLog::MAX_INSTALL_DIR);
        ShowDirectoryMessage(dialog, text);
    }
    return false;
}

bool ConfirmInstallDir(HWND dialog, const char* typed)
{
    const LogFolders* folders = ReadLogFolders();
    char directory[INSTALL_DIR_SIZE];
    if (!ResolveInstallDir(dialog, typed, *folders, directory, sizeof directory) ||
        !CreateFolderChain(dialog, directory))
        return false;
    CopyText(g_setup.installDir, sizeof g_setup.installDir, directory);
    // Nothing is installed that no log names: a folder where the log cannot
    // be written (read-only, full) is refused like one that cannot be made.
    // A log already in the folder is carried into the new one.
    if (!UninstallLog::Open(g_setup.installDir, folders)) {
        g_setup.exitCode = SETUP_EXIT_FAILED;
        char text[MESSAGE_SIZE];
        FormatWriteFailure(text, sizeof text, EXTRACT_OPEN_FAILED, UninstallLog::Path());
        if (dialog)
            MessageBoxA(dialog, text, nullptr, MB_OK);
        return false;
    }
    return true;
}

static void ConfirmDirectory(HWND dialog)
{
    char typed[INSTALL_DIR_SIZE];
    typed[0] = '\0';  // stays empty should the read fail
    GetDlgItemTextA(dialog, IDC_TEXT, typed, (int)sizeof typed);
    typed[sizeof typed - 1] = '\0';
    if (ConfirmInstallDir(dialog, typed))
        EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK InstallDirDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CenterInWorkArea(dialog);
        ProposeDefaultPath(dialog);
        return TRUE;  // focus to the first tab stop, "OK"
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            ConfirmDirectory(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
