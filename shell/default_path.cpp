#include "shell/default_path.h"

#include <string.h>

#include "shell/text_field.h"

const char DEFAULT_PROGRAM_FILES[] = "c:\\program files";

bool ComposeDefaultPath(char* dest, uint32_t size, const char* base, const char* appName)
{
    bool fits = CopyText(dest, size, base);
    fits = AppendText(dest, size, "\\tEvo\\") && fits;
    return AppendText(dest, size, appName) && fits;
}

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
