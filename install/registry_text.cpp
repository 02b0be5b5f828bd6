/*
 * Ends a registry value in place, or looks for a zero byte when the buffer is full.
 */
#include "install/registry_text.h"

#include <string.h>

bool TerminateRegistryText(char* buffer, uint32_t size, uint32_t length)
{
    if (size == 0)
        return false;
    if (length < size) {
        buffer[length] = '\0';
        return true;
    }
    return memchr(buffer, '\0', size) != nullptr;
}
