// Where tevo-build finds the Windows programs it ships with: the installer
// stub and the default uninstaller.
#pragma once

#include <string>
#include <vector>

// The data folder of an installed tevo-build: <prefix>/share/tevo/, found
// from the running executable (<dir of the executable>/../share/tevo/), so a
// copy of the whole prefix keeps working wherever it is put.
std::string InstalledDataFolder();

// The folders searched for a shipped program, in order: when tevo-build runs
// from its build tree, that tree's Windows build outputs; then the data folder.
std::vector<std::string> ShippedProgramFolders();

// Finds `name` (e.g. "tevo-stub.exe") in those folders. On failure `error` is
// one line saying where it looked.
bool FindShippedProgram(const std::string& name, std::string& path, std::string& error);
