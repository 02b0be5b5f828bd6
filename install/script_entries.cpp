#include "install/script_entries.h"

#include <stdint.h>

#include "package/safe_path.h"
#include "install/shortcut_plan.h"
#include "install/uninstall_log.h"

void ForEachShortcutEntry(const ScriptView& script, const char* installDir,
                          bool (*make)(const char* installDir, char* target, char* name))
{
    char entry[ENTRY_FIELD_SIZE];
    bool truncated = false;
    int32_t next = 0;
    while (FindScriptValue(script, SCRIPT_KEY_ICON, entry, sizeof(entry), next, &next, &truncated)) {
        if (truncated)
            continue;
        char* target;
        char* name;
        SplitShortcutEntry(entry, &target, &name);
        make(installDir, target, name);
    }
}

void LogExtraFiles(const ScriptView& script, const char* installDir)
{
    char entry[ENTRY_FIELD_SIZE];
    bool truncated = false;
    int32_t next = 0;
    while (FindScriptValue(script, SCRIPT_KEY_DEL, entry, sizeof(entry), next, &next, &truncated)) {
        if (!truncated && IsSafeRelativePath(entry))
            UninstallLog::AddFile(installDir, entry);
    }
}
