#pragma once
#include <stdint.h>

// Capacity of the shortcut and extra entry fields (terminator included).
const uint32_t ENTRY_FIELD_SIZE = 256;

// Calls `make` for every "icon=" entry of g_setup's script, in script order,
// with the entry cut into target and name. Entries longer than their field
// are skipped rather than cut short.
void ForEachShortcutEntry(bool (*make)(char* target, char* name));

// Logs a "file=" record for every "del=" entry below the install directory.
// An entry that is too long or names a path outside the install directory
// is not logged: the uninstaller would delete whatever it names.
void LogExtraFiles();
