// Where tevo-build finds the Windows programs it ships with: the installer
// stub and the default uninstaller, 32-bit (x86) and 64-bit (x64).
#pragma once

#include <string>
#include <vector>

#include "builder/pe/program_arch.h"

// The data folder of an installed tevo-build: <prefix>/share/tevo/, found
// from the running executable (<dir of the executable>/../share/tevo/), so a
// copy of the whole prefix keeps working wherever it is put.
std::string InstalledDataFolder();

// The folders searched for a shipped program of `arch`, in order: when
// tevo-build runs from its build tree, that tree's Windows build outputs of
// that architecture; then the data folder (x86) or its x64/ folder (x64).
std::vector<std::string> ShippedProgramFolders(ProgramArch arch = ProgramArch::X86);

// Finds `name` (e.g. "tevo-stub.exe") of `arch` in those folders. On failure
// `error` is one line saying where it looked.
bool FindShippedProgram(const std::string& name, std::string& path, std::string& error,
                        ProgramArch arch = ProgramArch::X86);
