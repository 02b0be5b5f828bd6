#include "install/fixed_text.h"

#include <string.h>

bool CopyTextPart(char* dest, uint32_t size, const char* src, uint32_t length)
{
    if (size == 0)
        return false;
    bool fits = length < size;
    uint32_t n = fits ? length : size - 1;
    memmove(dest, src, n);
    dest[n] = '\0';
    return fits;
}

bool CopyText(char* dest, uint32_t size, const char* src)
{
    size_t length = strlen(src);
    if (length >= UINT32_MAX)
        length = UINT32_MAX - 1;
    return CopyTextPart(dest, size, src, (uint32_t)length);
}

bool AppendText(char* dest, uint32_t size, const char* src)
{
    if (size == 0)
        return false;
    const char* end = (const char*)memchr(dest, '\0', size);
    if (!end) {
        // Not terminated inside the field: terminate it and report the overflow.
        dest[size - 1] = '\0';
        return false;
    }
    uint32_t used = (uint32_t)(end - dest);
    return CopyText(dest + used, size - used, src);
}
