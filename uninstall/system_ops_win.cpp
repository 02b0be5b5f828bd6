#include "uninstall/system_ops_win.h"

#include <windows.h>
#include <string.h>

#include "shared/entry_command.h"
#include "shared/wide_text_win.h"
#include "shared/windows_names.h"

static RemoveResult ResultOf(BOOL done)
{
    if (done)
        return REMOVE_DONE;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? REMOVE_GONE
                                                                          : REMOVE_FAILED;
}

// Paths of MAX_PATH characters or more are handed to the wide calls in
// their long form, "\\?\C:\..." or "\\?\UNC\server\share\...", which
// Windows takes as it stands: the path was brought to its plain form before
// it was checked, so nothing in it is left for Windows to resolve. Shorter
// paths go as they are.
struct LongPath {
    WCHAR text[LONG_PATH_CAPACITY + 8];
    bool Set(const char* path)
    {
        const bool network = path[0] == '\\' && path[1] == '\\';
        const WCHAR* prefix = network ? L"\\\\?\\UNC" : L"\\\\?\\";
        int at = lstrlenW(prefix);
        memcpy(text, prefix, (at + 1) * sizeof(WCHAR));
        const char* rest = network ? path + 1 : path;  // "\\server" -> "\\?\UNC\server"
        return WidenInto(rest, -1, text + at, (int)(sizeof text / sizeof text[0]) - at);
    }
};

static bool IsLong(const char* path)
{
    return strlen(path) >= MAX_PATH;
}

static RemoveResult DeleteOneFile(const char* path)
{
    if (!IsLong(path))
        return ResultOf(DeleteFileW(Wide(path)));
    LongPath wide;
    return wide.Set(path) ? ResultOf(DeleteFileW(wide.text)) : REMOVE_FAILED;
}

// RemoveDirectory removes only an empty folder; one that still holds
// anything fails with ERROR_DIR_NOT_EMPTY.
static RemoveResult RemoveEmptyFolder(const char* path)
{
    if (!IsLong(path))
        return ResultOf(RemoveDirectoryW(Wide(path)));
    LongPath wide;
    return wide.Set(path) ? ResultOf(RemoveDirectoryW(wide.text)) : REMOVE_FAILED;
}

// A long path that cannot be put in its wide form counts as a link: nothing
// is removed through it.
static bool IsLink(const char* path)
{
    DWORD attributes;
    if (!IsLong(path)) {
        attributes = GetFileAttributesW(Wide(path));
    } else {
        LongPath wide;
        if (!wide.Set(path))
            return true;
        attributes = GetFileAttributesW(wide.text);
    }
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A 32-bit program on 64-bit Windows sees the 32-bit view of
// HKEY_LOCAL_MACHINE\Software unless it asks for the other one: a product's
// entry lies in the view of the setup that wrote it, which need not be this
// program's (an uninstaller of the other architecture shared the name once).
// This program's own view first; on 32-bit Windows both are the same.
static const REGSAM kViews[] = {0, sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY};

static const char* g_logPath = "";
// The root of the key at hand, set by each call that takes a key:
// HKEY_CURRENT_USER for a "userkey=" record.
static HKEY g_root;
static LeadByteTable g_lead = nullptr;
static REGSAM g_entryView = 0;  // where the entry was found, for its parent keys

void SetEntryLog(const char* logPath, LeadByteTable lead)
{
    g_logPath = logPath;
    g_lead = lead;
}

enum EntryFound { ENTRY_ABSENT, ENTRY_OURS, ENTRY_OTHERS };

// Whether the key in `view` is this log's entry: its "UninstallString" runs
// the uninstaller on this log, or it has none (a key the setup made but
// could not fill). An entry that runs another log is another product's.
static EntryFound FindEntry(const char* keyPath, REGSAM view)
{
    HKEY key;
    LONG status = RegOpenKeyExW(g_root, Wide(keyPath), 0, KEY_READ | view, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return ENTRY_ABSENT;
    if (status != ERROR_SUCCESS)
        return ENTRY_OTHERS;
    char command[3 * LONG_PATH_CAPACITY];
    DWORD type = 0;
    status = ReadTextValue(key, "UninstallString", LONG_PATH_CAPACITY - 1, command, sizeof command,
                           &type);
    RegCloseKey(key);
    if (status == ERROR_FILE_NOT_FOUND)
        return ENTRY_OURS;
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return ENTRY_OTHERS;
    return UninstallCommandRunsLog(command, g_logPath, g_lead) ? ENTRY_OURS : ENTRY_OTHERS;
}

// RegDeleteKeyExW names the view; Windows before XP x64 has none (and one
// view only), so it is looked up rather than imported.
static LONG DeleteKeyIn(const char* keyPath, REGSAM view)
{
    typedef LONG(WINAPI * DeleteKeyEx)(HKEY, LPCWSTR, REGSAM, DWORD);
    if (view) {
        DeleteKeyEx deleteEx =
            (DeleteKeyEx)(void*)GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExW");
        if (deleteEx)
            return deleteEx(g_root, Wide(keyPath), view, 0);
    }
    return RegDeleteKeyW(g_root, Wide(keyPath));
}

// Counts subkeys and values first: RegDeleteKey on Windows 9x would take a
// whole subtree with it, and a parent key may be another product's entry.
static RemoveResult DeleteKeyInView(const char* keyPath, bool onlyWhenEmpty, REGSAM view)
{
    HKEY key;
    LONG status = RegOpenKeyExW(g_root, Wide(keyPath), 0, KEY_READ | view, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return REMOVE_GONE;
    if (status != ERROR_SUCCESS)
        return REMOVE_FAILED;
    DWORD subkeys = 1, values = 1;
    status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                              nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || subkeys > 0 || (onlyWhenEmpty && values > 0))
        return REMOVE_FAILED;
    status = DeleteKeyIn(keyPath, view);
    return status == ERROR_SUCCESS          ? REMOVE_DONE
           : status == ERROR_FILE_NOT_FOUND ? REMOVE_GONE
                                            : REMOVE_FAILED;
}

// The entry goes in the view where it is this log's; a parent key (only
// when empty) in the same view. An entry of that name that only runs
// another log is left, and counts as left: the log named it.
static RemoveResult DeleteKey(bool userKey, const char* keyPath, bool onlyWhenEmpty)
{
    g_root = userKey ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    if (onlyWhenEmpty)
        return DeleteKeyInView(keyPath, true, g_entryView);
    bool others = false;
    for (REGSAM view : kViews) {
        EntryFound found = FindEntry(keyPath, view);
        if (found == ENTRY_OURS) {
            g_entryView = view;
            return DeleteKeyInView(keyPath, false, view);
        }
        others |= found == ENTRY_OTHERS;
    }
    return others ? REMOVE_FAILED : REMOVE_GONE;
}

static bool HasEntry(bool userKey, const char* keyPath)
{
    g_root = userKey ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    for (REGSAM view : kViews)
        if (FindEntry(keyPath, view) == ENTRY_OURS)
            return true;
    return false;
}

const UninstallOps WINDOWS_UNINSTALL_OPS = {DeleteOneFile, RemoveEmptyFolder, IsLink, DeleteKey,
                                            HasEntry};

// As the setup's shortcut maker reads it: into a field of 256 bytes, the
// value's type not examined and references not expanded. A value that does
// not fit with its terminator is not used: a cut path would name another
// folder.
void ReadProgramsFolder(char* folder, uint32_t size)
{
    static const DWORD SETUP_FIELD = 256;
    lstrcpynA(folder, DEFAULT_PROGRAMS_FOLDER, (int)size);
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(SHELL_FOLDERS_KEY_PATH), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    char text[3 * SETUP_FIELD];
    if (ReadTextValue(key, "Programs", SETUP_FIELD, text,
                      SETUP_FIELD < size ? SETUP_FIELD : size) == ERROR_SUCCESS)
        lstrcpynA(folder, text, (int)size);
    RegCloseKey(key);
}

bool ReadProgramFilesDir(uint32_t which, char* folder, uint32_t size)
{
    // This program's own view, then the 64-bit view's two folders (the
    // second is the 32-bit programs' folder on 64-bit Windows).
    static const struct {
        REGSAM view;
        const char* name;
    } kFolders[PROGRAM_FILES_FOLDERS] = {{0, "ProgramFilesDir"},
                                         {KEY_WOW64_64KEY, "ProgramFilesDir"},
                                         {KEY_WOW64_64KEY, "ProgramFilesDir (x86)"}};
    folder[0] = 0;
    HKEY key;
    if (which >= PROGRAM_FILES_FOLDERS ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_READ | kFolders[which].view, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    bool read =
        ReadTextValue(key, kFolders[which].name, MAX_PATH, folder, size, &type) == ERROR_SUCCESS &&
        type == REG_SZ;
    RegCloseKey(key);
    if (!read)
        folder[0] = 0;
    return read && folder[0];
}
