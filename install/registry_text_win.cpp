/*
 * Reads into a local buffer and copies to the caller's field only once the read and the terminator
 * check have both succeeded.
 */
#include "install/registry_text_win.h"

#include "install/registry_text.h"
#include "install/fixed_text.h"

bool ReadRegistryText(HKEY root, const char* subkey, const char* name, char* dest, uint32_t size)
{
    char value[512];
    if (size > sizeof value)
        size = sizeof value;
    HKEY key;
    if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // Goes in as the room available and comes back as the bytes stored, which
    // TerminateRegistryText needs.
    DWORD length = size;
    bool read =
        RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)value, &length) == ERROR_SUCCESS &&
        TerminateRegistryText(value, size, length);
    RegCloseKey(key);
    return read && CopyText(dest, size, value);
}
