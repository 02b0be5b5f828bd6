/*
 * Reads one folder path from the current user's registry hive, passing the caller's buffer and
 * size straight to ReadRegistryText.
 */
#include "install/user_folders_win.h"

#include <windows.h>

#include "install/registry_text_win.h"
#include "shared/windows_names.h"

bool ReadLocalAppData(char* dest, uint32_t size)
{
    return ReadRegistryText(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY_PATH, "Local AppData", dest,
                            size);
}
