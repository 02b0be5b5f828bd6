#include "install/registry_text_win.h"

#include "shared/wide_text_win.h"

bool ReadRegistryText(HKEY root, const char* subkey, const char* name, char* dest, uint32_t size)
{
    HKEY key;
    if (RegOpenKeyExW(root, Wide(subkey), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // Read beside dest, which keeps its text unless the value fits whole.
    char text[3 * 512];
    const bool read = ReadTextValue(key, name, 511, text,
                                    size < sizeof text ? size : sizeof text) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (read)
        lstrcpyA(dest, text);
    return read;
}
