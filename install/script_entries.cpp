#include "install/script_entries.h"

#include <stdint.h>

#include "package/safe_path.h"
#include "install/shortcut_plan.h"
#include "install/uninstall_log.h"
#include "script/setup_script.h"
#include "shell/setup_state.h"

void ForEachShortcutEntry(bool (*make)(char* target, char* name))
{
    char entry[ENTRY_FIELD_SIZE];
    bool truncated = false;
    int32_t next = 0;
    while (FindScriptValue("icon=", entry, sizeof(entry), next, &next, &truncated)) {
        if (truncated)
            continue;
        char* target;
        char* name;
        SplitShortcutEntry(entry, &target, &name);
        make(target, name);
    }
}

void LogExtraFiles()
{
    char entry[ENTRY_FIELD_SIZE];
    bool truncated = false;
    int32_t next = 0;
    while (FindScriptValue("del=", entry, sizeof(entry), next, &next, &truncated)) {
        if (!truncated && IsSafeRelativePath(entry))
            UninstallLog::AddFile(g_setup.installDir, entry);
    }
}
