/*
 * Widens the path and mode for _wfopen on Windows; elsewhere calls plain fopen.
 */
#include "shared/open_path.h"

#ifdef _WIN32
#include "shared/wide_text_win.h"

FILE* OpenPath(const char* path, const char* mode)
{
    return _wfopen(Wide(path), Wide(mode));
}
#else
FILE* OpenPath(const char* path, const char* mode)
{
    return fopen(path, mode);
}
#endif
