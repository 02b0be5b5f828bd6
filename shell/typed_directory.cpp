/*
 * Turns typed text into a full, normalized install path or says why it can't be used. The text is
 * classified first, then joined to the parent if relative, normalized, and only then checked
 * against roots and the Windows directory, so that "C:\Temp\.." is caught as a root. Only an
 * accepted path stays in dest.
 */
#include "shell/typed_directory.h"

#include <string.h>

#include "install/fixed_text.h"
#include "shared/ascii_case.h"

// A plain path that is a drive's root ("C:\") or a share's ("\\server\share").
static bool IsRoot(const char* plain, LeadByteTable lead)
{
    const uint32_t parent = ParentLength(plain, lead);
    if (parent == 0)
        return true;
    // A parent of "\\server" has no further backslash after the first two, so the path is a bare
    // share.
    return plain[0] == '\\' && plain[1] == '\\' && !memchr(plain + 2, '\\', parent - 2);
}

TypedDirectoryResult ResolveTypedDirectory(const char* typed, const char* parent,
                                           const char* windowsDir, LeadByteTable lead, char* dest,
                                           uint32_t size)
{
    dest[0] = 0;
    const bool drive = IsAsciiLetter(typed[0]) && typed[1] == ':';
    const bool full = (drive && IsPathSeparator(typed[2])) ||
                      (IsPathSeparator(typed[0]) && IsPathSeparator(typed[1]));
    if (!full && (drive || IsPathSeparator(typed[0]) || !typed[0]))
        return TYPED_DIRECTORY_NOT_FULL;
    char joined[LONG_PATH_CAPACITY];
    FixedText text(joined, sizeof joined, TEXT_REFUSE);
    if (!full)
        text.Append(parent).AppendChar('\\');
    if (!text.Append(typed).Fits())
        return TYPED_DIRECTORY_TOO_LONG;
    char plain[LONG_PATH_CAPACITY];
    if (!NormalizePath(joined, (uint32_t)strlen(joined), plain, sizeof plain, lead))
        return TYPED_DIRECTORY_NOT_FULL;
    char windows[PATH_CAPACITY];
    // Whole paths are compared, so a folder below the Windows directory passes. Without a usable
    // windowsDir only the root check applies.
    if (IsRoot(plain, lead) ||
        (windowsDir &&
         NormalizePath(windowsDir, (uint32_t)strlen(windowsDir), windows, sizeof windows, lead) &&
         SameText(plain, windows, lead)))
        return TYPED_DIRECTORY_SYSTEM_FOLDER;
    if (CopyText(dest, size, plain))
        return TYPED_DIRECTORY_OK;
    // Clears whatever the failed copy left, so the caller sees an empty path.
    dest[0] = 0;
    return TYPED_DIRECTORY_TOO_LONG;
}
