#pragma once
#include <stdint.h>

#include "script/script_keys.h"
#include "script/setup_script.h"

// Calls `make` for every "icon=" entry of the script, in script order, with
// the entry cut into target and name. Entries longer than their field are
// skipped rather than cut short.
void ForEachShortcutEntry(const ScriptView& script, const char* installDir,
                          bool (*make)(const char* installDir, char* target, char* name));

// Logs a "file=" record for every "del=" entry below the install directory.
// An entry that is too long or names a path outside the install directory
// is not logged: the uninstaller would delete whatever it names.
void LogExtraFiles(const ScriptView& script, const char* installDir);

// The Start-menu folder of the shortcuts: the script's "group=" when it is
// one folder name that fits `field` (GROUP_FIELD_SIZE bytes), else "tEvo".
const char* ChooseShortcutGroup(const ScriptView& script, char* field);
