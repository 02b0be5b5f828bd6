#include "shell/default_path.h"

#include "install/fixed_text.h"

const char DEFAULT_PROGRAM_FILES[] = "c:\\program files";

bool ComposeDefaultPath(char* dest, uint32_t size, const char* base, const char* appName)
{
    bool fits = CopyText(dest, size, base);
    fits = AppendText(dest, size, "\\tEvo\\") && fits;
    return AppendText(dest, size, appName) && fits;
}
