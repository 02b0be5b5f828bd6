#pragma once
#include <windows.h>

// The user's "Programs" shell folder, or the old default when it cannot be
// read, in a field of `fieldSize` bytes (at least 256).
void ReadProgramsFolder(char* field, DWORD fieldSize);

// Makes the Start-menu shortcut for one "icon=" entry in the product folder
// ("tEvo", or the one SetShortcutGroup named) of the user's Programs folder and logs the folder and the link.
// The program is found, and started, in the install directory. `name` may
// be `target` itself. `target` reads the same afterwards. True when the link
// was saved.
bool CreateProgramShortcut(const char* installDir, char* target, char* name);

// The product folder of the shortcuts made from here on: a folder name in
// the Programs folder, or null for "tEvo".
void SetShortcutGroup(const char* group);

// Writes a .lnk through the shell's link object. `arguments` and
// `workingDir` may be null (not set). Returns the save's HRESULT or that of
// the first step that failed.
HRESULT CreateShellLink(const char* targetPath, const char* arguments, const char* workingDir,
                        const char* linkPath, const char* description);
