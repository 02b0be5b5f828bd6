#include "install/registry_text_win.h"

#include "shared/wide_text_win.h"

bool ReadRegistryText(HKEY root, const char* subkey, const char* name, char* dest, uint32_t size)
{
    wchar_t value[512];
    HKEY key;
    if (RegOpenKeyExW(root, Wide(subkey), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // Room is kept for a terminator: a value read to the buffer's end may
    // have none. A longer value is not read at all, so never used cut.
    DWORD length = sizeof value - sizeof value[0];
    bool read =
        RegQueryValueExW(key, Wide(name), nullptr, nullptr, (BYTE*)value, &length) == ERROR_SUCCESS;
    RegCloseKey(key);
    value[length / sizeof value[0]] = 0;
    char text[3 * 512];
    if (!read || !Narrow(value, text, size < sizeof text ? size : sizeof text))
        return false;
    lstrcpyA(dest, text);
    return true;
}
