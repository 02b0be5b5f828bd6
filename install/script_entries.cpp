/*
 * Takes shortcuts, extra files to log and the group name from the setup script. Both loops hand
 * `next` back to FindScriptValue to go on behind the last entry, and a truncated value is never
 * used.
 */
#include "install/script_entries.h"

#include <stdint.h>

#include "package/safe_path.h"
#include "install/shortcut_plan.h"
#include "install/uninstall_log.h"
#include "script/group_name.h"
#include "shared/windows_names.h"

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
        // The result is ignored, so a shortcut that fails does not stop the later ones.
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

const char* ChooseShortcutGroup(const ScriptView& script, char* field)
{
    // The search starts at 0 and is not continued: an unusable first "group=" leads to the default
    // even if a good one follows.
    bool truncated = false;
    if (FindScriptValue(script, SCRIPT_KEY_GROUP, field, GROUP_FIELD_SIZE, 0, nullptr,
                        &truncated) &&
        !truncated && GroupNameIsValid(field))
        return field;
    return TEVO_FOLDER_NAME;
}
