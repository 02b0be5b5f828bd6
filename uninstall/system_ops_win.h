#pragma once
#include <stdint.h>

#include "uninstall/removal.h"

// The file system and registry calls of the removal.
extern const UninstallOps WINDOWS_UNINSTALL_OPS;

// The lead bytes of the system code page (all false for a one-byte code page).
void ReadLeadBytes(bool table[256]);

// The user's "Programs" shell folder, read as the setup reads it, or the
// setup's default "c:\windows\start menu\programs".
void ReadProgramsFolder(char* folder, uint32_t size);

// "ProgramFilesDir", whose folder "tEvo" the setup proposes to install
// under; false when it cannot be read in full.
bool ReadProgramFilesDir(char* folder, uint32_t size);
