#include "install/install_step_win.h"

#include <windows.h>
#include <string.h>

#include "install/extract_files.h"
#include "install/script_entries.h"
#include "install/shortcut_win.h"
#include "install/uninstall_entry.h"
#include "install/uninstall_log.h"
#include "package/package_node.h"

static void SetStringValue(HKEY key, const char* name, const char* text)
{
    RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
}

// Copies the uninstaller into the Windows directory and writes its entry in
// the system's Uninstall list. Nothing here stops the installation.
static void RegisterUninstaller(const PackageNode& root, const char* title)
{
    char windowsDir[UNINSTALL_COMMAND_SIZE];
    UINT length = GetWindowsDirectoryA(windowsDir, sizeof(windowsDir));
    // Without the Windows directory there is no place for the uninstaller
    // and no command to register.
    const bool haveWindowsDir = length > 0 && length < sizeof(windowsDir);
    char uninstallerPath[UNINSTALL_COMMAND_SIZE];
    const PackageNode* uninstaller = root.FirstChild(NODE_UNINSTALLER);
    if (haveWindowsDir && uninstaller &&
        ComposeUninstallerPath(uninstallerPath, sizeof(uninstallerPath), windowsDir))
        WriteWholeFile(uninstallerPath, uninstaller->Data(), uninstaller->Size());

    // A key path or command that does not fit its field is never cut
    // short: a cut title would name someone else's entry, a cut command
    // would run the uninstaller on the wrong log. The entry is then skipped;
    // the "regkey=" record still follows whenever the key path is whole.
    char keyPath[UNINSTALL_KEY_PATH_SIZE];
    if (!ComposeUninstallKeyPath(keyPath, sizeof(keyPath), title))
        return;
    UninstallLog::AddRegKey(keyPath);
    char command[UNINSTALL_COMMAND_SIZE];
    if (!haveWindowsDir ||
        !ComposeUninstallCommand(command, sizeof(command), windowsDir, UninstallLog::Path()))
        return;
    HKEY key = nullptr;
    DWORD disposition;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, &disposition) != ERROR_SUCCESS ||
        !key)
        return;
    SetStringValue(key, "DisplayName", title);
    SetStringValue(key, "UninstallString", command);
    RegCloseKey(key);
}

static void MakeDirectory(const char* path)
{
    CreateDirectoryA(path, nullptr);
}

static const FileSystemOps kWindowsFileOps = {MakeDirectory, WriteWholeFile};

bool RunInstallStep(const InstallRequest& request, char* failureMessage,
                    uint32_t failureMessageSize)
{
    RegisterUninstaller(*request.root, request.title);

    char failedPath[OUTPUT_PATH_SIZE];
    ExtractResult result = ExtractFiles(*request.root, request.installDir, kWindowsFileOps,
                                        failedPath, sizeof(failedPath));
    if (result != EXTRACT_OK) {
        FormatWriteFailure(failureMessage, failureMessageSize, result, failedPath);
        return false;
    }

    ForEachShortcutEntry(request.script, request.installDir, CreateProgramShortcut);
    LogExtraFiles(request.script, request.installDir);
    UninstallLog::AddDir(request.installDir);
    return true;
}
