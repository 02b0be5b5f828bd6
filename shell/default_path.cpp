/*
 * Builds the proposed install path by chained appends into a fixed field; the last call reports
 * whether everything fitted.
 */
#include "shell/default_path.h"

#include "install/fixed_text.h"

const char DEFAULT_PROGRAM_FILES[] = "c:\\program files";

bool ComposeDefaultPath(char* dest, uint32_t size, const char* base, const char* folder,
                        const char* appName)
{
    return FixedText(dest, size, TEXT_CUT_TO_FIT)
        .Append(base)
        .AppendChar('\\')
        .Append(folder)
        .AppendChar('\\')
        .Append(appName)
        .Fits();
}
