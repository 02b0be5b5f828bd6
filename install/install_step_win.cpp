#include "install/install_step_win.h"

#include <string.h>


#include "install/extract_files.h"
#include "install/script_entries.h"
#include "install/shortcut_win.h"
#include "install/uninstall_entry.h"
#include "install/uninstall_log.h"
#include "shell/setup_messages_win.h"
#include "shell/setup_state.h"

static void SetStringValue(HKEY key, const char* name, const char* text)
{
    RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
}

// Copies the uninstaller into the Windows directory and writes its entry in
// the system's Uninstall list. Nothing here stops the installation.
static void RegisterUninstaller()
{
    char windowsDir[UNINSTALL_COMMAND_SIZE];
    UINT length = GetWindowsDirectoryA(windowsDir, sizeof(windowsDir));
    // Without the Windows directory there is no place for the uninstaller
    // and no command to register.
    const bool haveWindowsDir = length > 0 && length < sizeof(windowsDir);
    char uninstallerPath[UNINSTALL_COMMAND_SIZE];
    const PackageNode* uninstaller = g_setup.root.FirstChild(NODE_UNINSTALLER);
    if (haveWindowsDir && uninstaller &&
        ComposeUninstallerPath(uninstallerPath, sizeof(uninstallerPath), windowsDir))
        WriteWholeFile(uninstallerPath, uninstaller->Data(), uninstaller->Size());

    // A key path or command that does not fit its field is never cut
    // short: a cut title would name someone else's entry, a cut command
    // would run the uninstaller on the wrong log. The entry is then skipped;
    // the "regkey=" record still follows whenever the key path is whole.
    char keyPath[UNINSTALL_KEY_PATH_SIZE];
    if (!ComposeUninstallKeyPath(keyPath, sizeof(keyPath), g_setup.title))
        return;
    UninstallLog::AddRegKey(keyPath);
    char command[UNINSTALL_COMMAND_SIZE];
    if (!haveWindowsDir || !ComposeUninstallCommand(command, sizeof(command), windowsDir, g_setup.logPath))
        return;
    HKEY key = nullptr;
    DWORD disposition;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, &disposition) != ERROR_SUCCESS || !key)
        return;
    SetStringValue(key, "DisplayName", g_setup.title);
    SetStringValue(key, "UninstallString", command);
    RegCloseKey(key);
}

static void MakeDirectory(const char* path)
{
    CreateDirectoryA(path, nullptr);
}

static const FileSystemOps kWindowsFileOps = {MakeDirectory, WriteWholeFile};

void RunInstallStep(HWND window)
{
    RegisterUninstaller();

    char failedPath[OUTPUT_PATH_SIZE];
    ExtractResult result = ExtractFiles(kWindowsFileOps, failedPath, sizeof(failedPath));
    if (result != EXTRACT_OK) {
        char message[MESSAGE_SIZE];
        FormatWriteFailure(message, sizeof(message), result, failedPath);
        MessageBoxA(window, message, nullptr, MB_OK);
        PostMessageA(window, WM_SETUP_DIRECTORY, 0, 0);
        return;
    }

    ForEachShortcutEntry(CreateProgramShortcut);
    LogExtraFiles();
    UninstallLog::AddDir(g_setup.installDir);
    PostMessageA(window, WM_SETUP_COMPLETE, 0, 0);
}
