#include "install/install_step_win.h"

#include <windows.h>
#include <string.h>

#include "install/extract_files.h"
#include "install/lead_bytes_win.h"
#include "install/script_entries.h"
#include "install/shortcut_win.h"
#include "install/uninstall_entry.h"
#include "install/uninstall_log.h"
#include "install/uninstaller_version.h"
#include "install/user_folders_win.h"
#include "package/package_node.h"
#include "package/setup_features.h"
#include "shared/wide_text_win.h"
#include "shared/windows_names.h"

// Where this install's entry lies: HKEY_LOCAL_MACHINE, or HKEY_CURRENT_USER
// for a setup for the current user only; set as the step starts.
static HKEY g_entryRoot;

// The log's record of such an entry: "regkey=", or "userkey=" below
// HKEY_CURRENT_USER.
static LogRecordKind EntryRecordKind()
{
    return g_entryRoot == HKEY_CURRENT_USER ? LOG_USERKEY : LOG_REGKEY;
}

static bool SetStringValue(HKEY key, const char* name, const char* text)
{
    const wchar_t* wide = Wide(text);
    return RegSetValueExW(key, Wide(name), 0, REG_SZ, (const BYTE*)wide,
                          (DWORD)(lstrlenW(wide) + 1) * sizeof *wide) == ERROR_SUCCESS;
}

// The entry's values beyond the name and the command, for packages with the
// feature node: what "Programs and Features" shows, and that the setup has
// no change or repair mode. A script value longer than its field is left out.
static void WriteFullEntry(HKEY key, const InstallRequest& request, const char* uninstallerDir,
                           LeadByteTable lead)
{
    static const char* const kScriptValues[][2] = {{SCRIPT_KEY_VERSION, "DisplayVersion"},
                                                   {SCRIPT_KEY_PUBLISHER, "Publisher"},
                                                   {SCRIPT_KEY_URL, "URLInfoAbout"}};
    char text[UNINSTALL_COMMAND_SIZE];
    for (const auto& value : kScriptValues) {
        bool truncated = false;
        if (FindScriptValue(request.script, value[0], text, sizeof text, 0, nullptr, &truncated) &&
            !truncated)
            SetStringValue(key, value[1], text);
    }
    if (ComposeUninstallCommand(text, sizeof text, uninstallerDir, UninstallLog::Path(), true))
        SetStringValue(key, "QuietUninstallString", text);
    if (ComposeDisplayIcon(text, sizeof text, request.script, request.installDir, lead))
        SetStringValue(key, "DisplayIcon", text);
    SetStringValue(key, "InstallLocation", request.installDir);
    const struct {
        const char* name;
        DWORD value;
    } numbers[] = {
        {"EstimatedSize", EstimatedSizeKb(*request.root)}, {"NoModify", 1}, {"NoRepair", 1}};
    for (const auto& number : numbers)
        RegSetValueExW(key, Wide(number.name), 0, REG_DWORD, (const BYTE*)&number.value,
                       sizeof number.value);
}

namespace {
struct EntryOfThisLog {
    const char* keyPath;  // this install's entry
    LeadByteTable lead;
    bool found;  // an entry runs this log already (FindEarlierEntry)
};
}  // namespace

// Opens the entry at `keyPath` and reads its "UninstallString" into `command`
// (empty when there is none) and its number of subkeys. False when there is
// no such key.
static bool ReadEntry(const char* keyPath, char (&command)[UNINSTALL_COMMAND_SIZE + 1],
                      DWORD& subkeys)
{
    HKEY key;
    if (RegOpenKeyExW(g_entryRoot, Wide(keyPath), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    subkeys = 1;
    if (ReadTextValue(key, "UninstallString", UNINSTALL_COMMAND_SIZE, command, sizeof command,
                      &type) != ERROR_SUCCESS ||
        type != REG_SZ)
        command[0] = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return true;
}

// True when the entry at `keyPath` is there and runs the uninstaller on this
// install's log.
static bool EntryRunsThisLog(const char* keyPath, LeadByteTable lead)
{
    char command[UNINSTALL_COMMAND_SIZE + 1];
    DWORD subkeys;
    return ReadEntry(keyPath, command, subkeys) &&
           UninstallCommandRunsLog(command, UninstallLog::Path(), lead);
}

namespace {
// Where this install's entry goes.
struct EntryKey {
    char path[UNINSTALL_KEY_PATH_SIZE];
    bool runsThisLog;  // it is there already: the same product installed here before
};
}  // namespace

// An entry of the same title that runs another folder's log stays: this
// install takes the first of "<title>", "<title> (2)" ... "<title> (9)" that
// is absent or runs its own log, and only when all are taken the title's own
// key. A key path that does not fit is never cut short (it would name
// someone else's entry): false then, and there is no entry.
static bool ChooseEntryKey(const char* title, LeadByteTable lead, EntryKey& key)
{
    for (uint32_t number = 1; number <= UNINSTALL_KEY_NUMBERS; ++number) {
        if (!ComposeUninstallKeyPath(key.path, sizeof key.path, title, number))
            continue;
        char command[UNINSTALL_COMMAND_SIZE + 1];
        DWORD subkeys;
        const bool there = ReadEntry(key.path, command, subkeys);
        key.runsThisLog = there && UninstallCommandRunsLog(command, UninstallLog::Path(), lead);
        if (!there || key.runsThisLog)
            return true;
    }
    key.runsThisLog = false;
    return ComposeUninstallKeyPath(key.path, sizeof key.path, title);
}

static void FindEarlierEntry(const char* keyPath, void* context)
{
    EntryOfThisLog& entry = *(EntryOfThisLog*)context;
    entry.found |= EntryRunsThisLog(keyPath, entry.lead);
}

// An earlier install's entry, named by a "regkey=" record its log carried
// over (the log's reader let in only keys below "...\Uninstall"), goes once
// this install's entry is written: the product is then listed once, and
// removing it removes every version. Only an entry that runs the uninstaller
// on this very log, and has no subkeys (which would be other entries).
static void RemoveEarlierEntry(const char* keyPath, void* context)
{
    const EntryOfThisLog& entry = *(const EntryOfThisLog*)context;
    if (SameText(keyPath, entry.keyPath, entry.lead))
        return;
    char command[UNINSTALL_COMMAND_SIZE + 1];
    DWORD subkeys;
    if (ReadEntry(keyPath, command, subkeys) && subkeys == 0 &&
        UninstallCommandRunsLog(command, UninstallLog::Path(), entry.lead))
        RegDeleteKeyW(g_entryRoot, Wide(keyPath));
}

// Copies the uninstaller into its folder, unless a newer one is there.
// Nothing here stops the installation.
static void CopyUninstaller(const PackageNode& root, const char* folder)
{
    char path[UNINSTALL_COMMAND_SIZE];
    const PackageNode* uninstaller = root.FirstChild(NODE_UNINSTALLER);
    if (folder && uninstaller && ComposeUninstallerPath(path, sizeof(path), folder) &&
        MayReplaceUninstaller(path, uninstaller->Data(), uninstaller->Size()))
        WriteWholeFile(path, uninstaller->Data(), uninstaller->Size());
}

// Writes the entry at `keyPath` in the system's Uninstall list, its key
// first named in the log; answers whether its command was written. A
// command that does not fit its field is never cut short (it would run the
// uninstaller on the wrong log): the entry is then skipped.
static bool WriteEntry(const InstallRequest& request, const char* keyPath,
                       const char* uninstallerDir, LeadByteTable lead)
{
    UninstallLog::AddRegKey(keyPath, EntryRecordKind());
    UninstallLog::Flush();
    char command[UNINSTALL_COMMAND_SIZE];
    if (!uninstallerDir ||
        !ComposeUninstallCommand(command, sizeof(command), uninstallerDir, UninstallLog::Path()))
        return false;
    HKEY key = nullptr;
    DWORD disposition;
    if (RegCreateKeyExW(g_entryRoot, Wide(keyPath), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, &disposition) != ERROR_SUCCESS ||
        !key)
        return false;
    SetStringValue(key, "DisplayName", request.title);
    const bool written = SetStringValue(key, "UninstallString", command);
    if (request.features & FEATURE_FULL_ENTRY)
        WriteFullEntry(key, request, uninstallerDir, lead);
    RegCloseKey(key);
    return written;
}

// The uninstaller's folder: the Windows directory, or the user's own
// "Local AppData\tEvo" (made here), which every tEvo product of that user
// shares. Null when there is none: no place for the uninstaller and no
// command to register.
static const char* ReadUninstallerFolder(bool user, char (&field)[UNINSTALL_COMMAND_SIZE])
{
    if (!user)
        return ReadWindowsDirectory(field, sizeof field) ? field : nullptr;
    char appData[MAX_PATH];
    if (!ReadLocalAppData(appData, sizeof appData) ||
        !JoinPath(field, sizeof field, appData, TEVO_FOLDER_NAME))
        return nullptr;
    CreateDirectoryW(Wide(field), nullptr);
    return field;
}

static void MakeDirectory(const char* path)
{
    CreateDirectoryW(Wide(path), nullptr);
}

static const FileSystemOps kWindowsFileOps = {MakeDirectory, WriteFileContents};

InstallOutcome RunInstallStep(const InstallRequest& request, char* failureMessage,
                              uint32_t failureMessageSize)
{
    const bool user = request.features & FEATURE_USER_SCOPE;
    g_entryRoot = user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    char uninstallerDirField[UNINSTALL_COMMAND_SIZE];
    const char* uninstallerDir = ReadUninstallerFolder(user, uninstallerDirField);
    CopyUninstaller(*request.root, uninstallerDir);

    // A product not listed yet is listed before its first file, so that
    // whatever stops the install leaves an entry that removes what was
    // written. A product listed already (this version or an earlier one,
    // installed here) keeps its entry, name, version and all, until every
    // file of this version is written: a failed upgrade leaves the
    // installed version listed, its log naming old and new files alike.
    const LeadByteTable lead = TextLeadBytes();
    EntryKey key;
    const bool haveKey = ChooseEntryKey(request.title, lead, key);
    EntryOfThisLog entry = {key.path, lead, key.runsThisLog};
    if (!entry.found)
        UninstallLog::ForEachCarriedKey(EntryRecordKind(), FindEarlierEntry, &entry);
    const bool listed = entry.found;
    bool written = haveKey && !listed && WriteEntry(request, key.path, uninstallerDir, lead);

    char failedPath[OUTPUT_PATH_SIZE];
    ExtractResult result =
        ExtractFiles(*request.root, request.reader, request.installDir, kWindowsFileOps,
                     failedPath, sizeof(failedPath), request.progress);
    if (result == EXTRACT_CANCELLED)
        return INSTALL_CANCELLED;
    if (result != EXTRACT_OK) {
        FormatWriteFailure(failureMessage, failureMessageSize, result, failedPath);
        return result == EXTRACT_DAMAGED || result == EXTRACT_OUT_OF_MEMORY
                   ? INSTALL_UNUSABLE
                   : INSTALL_WRITE_FAILED;
    }

    char group[GROUP_FIELD_SIZE];
    SetShortcutGroup(request.features & FEATURE_GROUP ? ChooseShortcutGroup(request.script, group)
                                                      : nullptr);
    ForEachShortcutEntry(request.script, request.installDir, CreateProgramShortcut);
    SetShortcutGroup(nullptr);
    LogExtraFiles(request.script, request.installDir);
    UninstallLog::AddDir(request.installDir);
    if (haveKey && listed)
        written = WriteEntry(request, key.path, uninstallerDir, lead);
    if (written)
        UninstallLog::ForEachCarriedKey(EntryRecordKind(), RemoveEarlierEntry, &entry);
    return INSTALL_DONE;
}
