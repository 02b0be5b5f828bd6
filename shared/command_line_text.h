#pragma once
// Reading a Windows program's own command line, for the setup's and the
// uninstaller's readers: the blanks between arguments and the program's path
// in front of them.
#include <string.h>

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// The program's own path: quoted up to the closing quote, else up to the
// first blank.
inline const char* SkipProgramPath(const char* p)
{
    if (*p == '"') {
        const char* end = strchr(p + 1, '"');
        return end ? end + 1 : p + strlen(p);
    }
    while (*p && !IsBlank(*p))
        ++p;
    return p;
}
