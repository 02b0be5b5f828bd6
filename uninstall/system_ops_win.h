#pragma once
#include <stdint.h>

#include "uninstall/removal.h"

// The file system and registry calls of the removal.
extern const UninstallOps WINDOWS_UNINSTALL_OPS;

// The user's "Programs" shell folder, read as the setup reads it, or the
// setup's default "c:\windows\start menu\programs".
void ReadProgramsFolder(char* folder, uint32_t size);

// The log whose entry the removal deletes: an entry runs it, or it is
// another product's (shared/entry_command.h).
void SetEntryLog(const char* logPath, LeadByteTable lead);

// The program files folders whose folder "tEvo" a setup proposes to install
// under: PROGRAM_FILES_FOLDERS of them, this program's own first, then those
// of both architectures on 64-bit Windows. False when folder `which` cannot
// be read in full.
const uint32_t PROGRAM_FILES_FOLDERS = 3;
bool ReadProgramFilesDir(uint32_t which, char* folder, uint32_t size);
