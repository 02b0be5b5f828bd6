#pragma once
// The blanks that separate a Windows program's arguments, for the setup's and
// the uninstaller's own command-line readers.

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
