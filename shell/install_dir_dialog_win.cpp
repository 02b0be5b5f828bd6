#include <shlobj.h>
#include <string.h>

#include "install/extract_files.h"
#include "install/fixed_text.h"
#include "install/lead_bytes_win.h"
#include "install/folder_levels.h"
#include "install/log_folders_win.h"
#include "install/registry_text_win.h"
#include "install/uninstall_log.h"
#include "install/user_folders_win.h"
#include "package/setup_features.h"
#include "resources/resource_ids.h"
#include "shared/wide_text_win.h"
#include "shared/windows_names.h"
#include "shell/default_path.h"
#include "shell/picked_folder.h"
#include "shell/setup_dialogs_win.h"
#include "shell/setup_state_win.h"
#include "shell/space_figures.h"
#include "shell/typed_directory.h"

static const char CREATE_CAPTION[] = "Create Directory";

// The folder the product's folder is proposed in, in two parts: it reads
// the base into `base` and answers the folder below it. For all users:
// the registry's "ProgramFilesDir" ("c:\program files" when it cannot be
// read in full) and "tEvo"; for the current user only: the user's Local
// AppData and "Programs", where other per-user installs go too.
static const char* ReadParentParts(char* base, uint32_t size)
{
    if (g_setup.features & FEATURE_USER_SCOPE) {
        base[0] = 0;  // unread, the proposal is no full path and is refused
        ReadLocalAppData(base, size);
        return "Programs";
    }
    CopyText(base, size, DEFAULT_PROGRAM_FILES);
    ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                     "ProgramFilesDir", base, size);
    return TEVO_FOLDER_NAME;
}

void ProposeInstallDir(char* path, uint32_t size)
{
    if (g_givenDir[0]) {
        CopyText(path, size, g_givenDir);
        return;
    }
    char base[DEFAULT_PATH_SIZE];
    const char* folder = ReadParentParts(base, sizeof base);
    ComposeDefaultPath(path, size, base, folder, g_setup.appName);
}

static void ProposeDefaultPath(HWND dialog)
{
    char path[DEFAULT_PATH_SIZE];
    ProposeInstallDir(path, sizeof path);
    SetItemText(dialog, IDC_TEXT, path);
}

// Under /S (no dialog) nothing is shown.
static void ShowCreateMessage(HWND dialog, const char* folder)
{
    if (!dialog)
        return;
    char text[INSTALL_DIR_SIZE + 64];
    wsprintfA(text, "Unable to create the directory, %s.", folder);
    ShowMessageBox(dialog, text, CREATE_CAPTION, MB_OK);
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
        if (!CreateDirectoryW(Wide(folder), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            g_setup.exitCode = SETUP_EXIT_FAILED;  // unless a later folder installs
            ShowCreateMessage(dialog, folder);
            return false;
        }
    } while (level < length);
    return true;
}

// The folder the dialog proposes the product's folder in, where a relative
// text goes.
static void ProposedParent(char* dest, uint32_t size)
{
    char base[DEFAULT_PATH_SIZE];
    const char* folder = ReadParentParts(base, sizeof base);
    if (!JoinPath(dest, size, base, folder))
        JoinPath(dest, size, DEFAULT_PROGRAM_FILES, folder);
}

static void ShowDirectoryMessage(HWND dialog, const char* text)
{
    if (dialog)
        ShowMessageBox(dialog, text, CREATE_CAPTION, MB_OK);
}

// Makes the typed directory a plain full path (a relative one below the
// proposed parent folder); false (with a message) when it is no folder a
// product may have to itself or its log path would not fit, so that nothing
// is created for a directory that cannot be used.
static bool ResolveInstallDir(HWND dialog, const char* typed, const LogFolders& folders, char* dest,
                              uint32_t size)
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

// The free space where the files of `directory` would go: on the drive of
// its deepest folder that exists (a folder may be another drive mounted).
// False when no level of it could be asked.
static bool FreeSpaceFor(const char* directory, uint64_t* free)
{
    const uint32_t length = (uint32_t)strlen(directory);
    uint32_t level = 0;
    bool known = false;
    do {
        level = DeeperFolderLevel(directory, length, level);
        // With its backslash: a share's root ("\\server\share\") needs one.
        char folder[INSTALL_DIR_SIZE + 1];
        CopyTextPart(folder, sizeof folder, directory, level);
        folder[level] = '\\';
        folder[level + 1] = 0;
        // A folder not made yet has no drive to ask, nor has a server's
        // name without its share: the deepest level that answers counts.
        ULARGE_INTEGER available;
        if (GetDiskFreeSpaceExW(Wide(folder), &available, nullptr, nullptr)) {
            *free = available.QuadPart;
            known = true;
        }
    } while (level < length);
    return known;
}

// A drive that lacks the room for the files is found before anything is
// made on it, not when a write fails half-way; the dialog's figures say how
// much is missing. A drive that cannot be asked is not refused: the writes
// will tell.
static bool HasRoomFor(HWND dialog, const char* directory)
{
    uint64_t free;
    if (!(g_setup.features & FEATURE_CHOOSE_DIRECTORY) || !FreeSpaceFor(directory, &free) ||
        free >= InstalledBytes(g_setup.root))
        return true;
    g_setup.exitCode = SETUP_EXIT_FAILED;  // unless a later folder installs
    char text[INSTALL_DIR_SIZE + 64];
    wsprintfA(text, "There is not enough space on the drive for %s.", directory);
    ShowDirectoryMessage(dialog, text);
    return false;
}

bool ConfirmInstallDir(HWND dialog, const char* typed)
{
    const LogFolders* folders = ReadLogFolders();
    char directory[INSTALL_DIR_SIZE];
    if (!ResolveInstallDir(dialog, typed, *folders, directory, sizeof directory) ||
        !HasRoomFor(dialog, directory) || !CreateFolderChain(dialog, directory))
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
            ShowMessageBox(dialog, text, nullptr, MB_OK);
        return false;
    }
    return true;
}

// The field's text, at most INSTALL_DIR_SIZE - 1 bytes of it; empty should
// the read fail or the text be longer.
static void ReadTypedText(HWND dialog, char (&typed)[INSTALL_DIR_SIZE])
{
    ReadItemText(dialog, IDC_TEXT, typed, sizeof typed);
}

static void ConfirmDirectory(HWND dialog)
{
    char typed[INSTALL_DIR_SIZE];
    ReadTypedText(dialog, typed);
    if (ConfirmInstallDir(dialog, typed))
        EndDialog(dialog, IDOK);
}

// The figures under the directory field, for the folder as typed so far
// (a relative text, which names no drive, shows none free).
static void ShowSpaceFigures(HWND dialog)
{
    char typed[INSTALL_DIR_SIZE];
    ReadTypedText(dialog, typed);
    // A network path is asked only on OK: while its server's name is half
    // typed, each look-up could hold the dialog for the network's time-out.
    uint64_t free = 0;
    const bool known = !(typed[0] == '\\' && typed[1] == '\\') && FreeSpaceFor(typed, &free);
    const SpaceAmount needed = MeasureSpace(InstalledBytes(g_setup.root));
    const SpaceAmount available = MeasureSpace(free);
    char figures[96];
    const int length =
        wsprintfA(figures, "Space required: %u.%u %cB\nSpace available: %u.%u %cB", needed.whole,
                  needed.tenths, needed.unit, available.whole, available.tenths, available.unit);
    if (!known)
        strcpy(figures + length - 6, "unknown");  // in place of "0.0 KB"
    SetItemText(dialog, IDC_SPACE, figures);
}

// The system's folder picker, opened at the typed folder; the folder picked
// gets the application's own folder below it (shell/picked_folder.h).
static int CALLBACK StartPickerAt(HWND picker, UINT message, LPARAM, LPARAM typed)
{
    if (message == BFFM_INITIALIZED)
        SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, typed);
    return 0;
}

static void BrowseForFolder(HWND dialog)
{
    char typed[INSTALL_DIR_SIZE];
    ReadTypedText(dialog, typed);
    // Its own copy: the texts Wide makes are reused while the picker is open.
    wchar_t wideTyped[INSTALL_DIR_SIZE];
    WidenInto(typed, -1, wideTyped, INSTALL_DIR_SIZE);
    BROWSEINFOW info = {};
    info.hwndOwner = dialog;
    info.lpszTitle = L"Choose the folder to install into:";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = StartPickerAt;
    info.lParam = (LPARAM)wideTyped;
    LPITEMIDLIST picked = SHBrowseForFolderW(&info);
    if (!picked)
        return;
    wchar_t wideFolder[MAX_PATH];
    char folder[3 * MAX_PATH];
    char path[INSTALL_DIR_SIZE];
    if (SHGetPathFromIDListW(picked, wideFolder) && Narrow(wideFolder, folder, sizeof folder) &&
        ComposePickedDirectory(path, sizeof path, folder, g_setup.appName, TextLeadBytes()))
        SetItemText(dialog, IDC_TEXT, path);
    CoTaskMemFree(picked);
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
        case IDC_TEXT:
            // Only the dialog with the figures has a place for them.
            if (HIWORD(wParam) != EN_CHANGE || !(g_setup.features & FEATURE_CHOOSE_DIRECTORY))
                return FALSE;
            ShowSpaceFigures(dialog);
            return TRUE;
        case IDC_BROWSE:
            BrowseForFolder(dialog);
            return TRUE;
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
