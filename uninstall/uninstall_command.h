#pragma once
#include <stdint.h>

#include "shared/path_rules.h"

// The uninstaller's command line, as Windows runs "UninstallString":
//   <Windows dir>\tEvoUninstall.exe [/S] "<install dir>\uninstall.inf"
// The program's own path may be quoted; the log's path may be quoted or
// not (then it runs to the end of the line, blanks inside included).
struct UninstallCommand {
    bool silent;                  // /S: no dialogs, the result in the exit code only
    char logPath[PATH_CAPACITY];  // empty when none was given
};

// False when the log path is longer than a path can be (it is never cut),
// or when something follows a quoted log path.
bool ParseUninstallCommand(const char* commandLine, UninstallCommand* command);
