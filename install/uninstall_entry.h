#pragma once
#include <stdint.h>

#include "script/setup_script.h"
#include "shared/entry_command.h"
#include "shared/path_rules.h"

struct PackageNode;

const uint32_t UNINSTALL_COMMAND_SIZE = 256;
const uint32_t UNINSTALL_KEY_PATH_SIZE = 512;

// The uninstaller's folder (the Windows directory, or a per-user setup's
// "Local AppData\tEvo"), a backslash and the uninstaller's file name.
bool ComposeUninstallerPath(char* dest, uint32_t destSize, const char* uninstallerDir);

// The numbered keys an install of the same title in another folder may
// take: " (2)" up to this, one digit.
const uint32_t UNINSTALL_KEY_NUMBERS = 9;

// UNINSTALL_KEY_PATH (shared/windows_names.h), a backslash and the title.
// A `number` from 2 to UNINSTALL_KEY_NUMBERS adds " (2)" ... " (9)": the key
// of an install of the same title in another folder, whose entry must not be
// taken over (its files could then never be uninstalled).
bool ComposeUninstallKeyPath(char* dest, uint32_t destSize, const char* title,
                             uint32_t number = 1);

// The "UninstallString" value: the uninstaller path, a blank and the log
// path in double quotes. The uninstaller path stays unquoted, as existing
// entries have it, unless the uninstaller's folder holds a blank, where an
// unquoted path would run the wrong program.
// With `silent`, "/S" stands between the two: the "QuietUninstallString".
bool ComposeUninstallCommand(char* dest, uint32_t destSize, const char* uninstallerDir,
                             const char* logPath, bool silent = false);

// "EstimatedSize": the package's files in KB, rounded up (at most 0xFFFFFFFF).
uint32_t EstimatedSizeKb(const PackageNode& root);

// "DisplayIcon": the install directory, a backslash and the program of the
// first "icon=" entry (a whole entry: one longer than its field is no
// entry). False when there is none or it does not fit.
// The path is plain (fixed_text.h, JoinPlainPath).
bool ComposeDisplayIcon(char* dest, uint32_t destSize, const ScriptView& script,
                        const char* installDir, LeadByteTable lead = nullptr);
