#pragma once
// The names and keys a tEvo setup leaves on Windows: the installer writes
// them, the uninstaller finds and removes them, the builder's messages name
// them.

// Below HKEY_LOCAL_MACHINE: one subkey per product, named by its title, for
// the Add/Remove Programs list.
inline constexpr char UNINSTALL_KEY_PATH[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Below HKEY_CURRENT_USER: where the user's Programs folder is found.
inline constexpr char SHELL_FOLDERS_KEY_PATH[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The Programs folder when Shell Folders does not name one.
inline constexpr char DEFAULT_PROGRAMS_FOLDER[] = "c:\\windows\\start menu\\programs";
// The folder every tEvo product shares: in the Programs folder for the
// shortcuts, in Program Files for the proposed install directory. A macro,
// so that it joins the literals around it with no code to join them.
#define TEVO_FOLDER_NAME "tEvo"
// The uninstallers in the Windows directory, one for each architecture, each
// shared by every tEvo product of that architecture: a 64-bit setup never
// replaces the program that 32-bit products (on a 32-bit system too) run.
inline constexpr char UNINSTALLER_FILE_NAME_X86[] = "tEvoUninstall.exe";
inline constexpr char UNINSTALLER_FILE_NAME_X64[] = "tEvoUninstall64.exe";
// The one this program's architecture copies and registers.
#ifdef _WIN64
inline constexpr const char* UNINSTALLER_FILE_NAME = UNINSTALLER_FILE_NAME_X64;
#else
inline constexpr const char* UNINSTALLER_FILE_NAME = UNINSTALLER_FILE_NAME_X86;
#endif
