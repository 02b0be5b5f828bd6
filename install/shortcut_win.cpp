#include "install/shortcut_win.h"

#include <objbase.h>
#include <shlobj.h>
#include <string.h>

#include "install/lead_bytes_win.h"
#include "install/registry_text_win.h"
#include "install/shortcut_plan.h"
#include "install/uninstall_log.h"
#include "shared/wide_text_win.h"
#include "shared/windows_names.h"

// The link object's identifiers, stated here so the stub needs nothing
// beyond the system headers' interface declarations.
static const CLSID kClsidShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID kIidShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID kIidPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

void ReadProgramsFolder(char* field, DWORD fieldSize)
{
    memset(field, 0, fieldSize);
    // The default goes in first, so that the field holds a usable folder if the registry has none
    // to give.
    strcpy(field, DEFAULT_PROGRAMS_FOLDER);
    ReadRegistryText(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY_PATH, "Programs", field, fieldSize);
}

// Only the pointer is kept, so the caller's text must stay valid for as long as shortcuts are
// made. Null makes Compose use TEVO_FOLDER_NAME.
static const char* g_group;

void SetShortcutGroup(const char* group)
{
    g_group = group;
}

bool CreateProgramShortcut(const char* installDir, char* target, char* name)
{
    char programs[SHORTCUT_FIELD_SIZE];
    ReadProgramsFolder(programs, sizeof(programs));
    ShortcutPlan plan;
    if (!plan.Compose(programs, installDir, target, name, g_group, TextLeadBytes()))
        return false;
    // Named in the log before they are made. Failure to make the folder
    // shows up as a failed save; the folder may well exist.
    UninstallLog::AddDir(plan.productFolder);
    UninstallLog::AddFile(plan.linkPath);
    UninstallLog::Flush();
    CreateDirectoryW(Wide(plan.productFolder), nullptr);
    return CreateShellLink(plan.targetPath, plan.arguments, installDir, plan.linkPath,
                           plan.description) == S_OK;
}

HRESULT CreateShellLink(const char* targetPath, const char* arguments, const char* workingDir,
                        const char* linkPath, const char* description)
{
    IShellLinkW* link = nullptr;
    HRESULT result = CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      kIidShellLinkW, (void**)&link);
    if (FAILED(result))
        return result;
    IPersistFile* file = nullptr;
    result = link->QueryInterface(kIidPersistFile, (void**)&file);
    if (FAILED(result)) {
        link->Release();
        return result;
    }
    link->SetPath(Wide(targetPath));
    if (arguments)
        link->SetArguments(Wide(arguments));
    if (workingDir)
        link->SetWorkingDirectory(Wide(workingDir));
    link->SetDescription(Wide(description));
    result = file->Save(Wide(linkPath), TRUE);
    file->Release();
    link->Release();
    return result;
}
