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
// The uninstaller, in the Windows directory, shared by every tEvo product.
inline constexpr char UNINSTALLER_FILE_NAME[] = "tEvoUninstall.exe";
