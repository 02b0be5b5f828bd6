/*
 * Asks the system for the running program's own path, through GetModuleFileNameA on Windows and
 * the /proc/self/exe link elsewhere, and turns a failure into an empty string.
 */
#include "builder/sys/executable_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <stdlib.h>
#endif

#ifdef _WIN32

std::string ExecutablePath()
{
    char path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result that fills the buffer may be cut short.
    if (n == 0 || n >= sizeof path)
        return std::string();
    return std::string(path, n);
}

#else

std::string ExecutablePath()
{
    // Given a null buffer, realpath allocates the result, which is freed below.
    char* resolved = realpath("/proc/self/exe", nullptr);
    if (!resolved)
        return std::string();
    std::string path = resolved;
    free(resolved);
    return path;
}

#endif
