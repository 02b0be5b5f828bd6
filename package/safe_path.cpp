/*
 * Judges paths and names as text, without touching the disk. FindPathEscape decides whether a
 * relative path can leave its directory, and both IsSafeRelativePath forms reduce to it.
 * WhyNameIsNotPortable is stricter and looks at one name, not a path: it stops at the first rule
 * broken, so the order of its checks decides which reason is given.
 */
#include "package/safe_path.h"

#include <string.h>

#include "shared/ascii_case.h"
#include "shared/path_rules.h"

// Windows drops trailing dots and blanks from a name, so ". ." or ".. "
// can act as ".." too: a part of only dots and blanks with two or more dots
// climbs out.
static bool ClimbsOut(const char* part, uint32_t length)
{
    uint32_t dots = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (part[i] == '.')
            ++dots;
        else if (part[i] != ' ')
            return false;
    }
    return dots >= 2;
}

PathEscape FindPathEscape(const char* path, uint32_t length)
{
    if (length >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]))
        return PATH_DOUBLE_SEPARATOR;
    if (memchr(path, ':', length))
        return PATH_DRIVE_OR_COLON;
    uint32_t partStart = 0;
    // Runs one step past the end so that the last part is judged too: in "a/..", the part ".." is
    // closed by i == 4, not by a separator. Empty parts have no dots and pass.
    for (uint32_t i = 0; i <= length; ++i) {
        if (i == length || IsPathSeparator(path[i])) {
            if (ClimbsOut(path + partStart, i - partStart))
                return PATH_DOT_PART;
            partStart = i + 1;
        }
    }
    return PATH_STAYS_INSIDE;
}

bool IsSafeRelativePath(const char* path, uint32_t length)
{
    return FindPathEscape(path, length) == PATH_STAYS_INSIDE;
}

bool IsSafeRelativePath(const char* path)
{
    return IsSafeRelativePath(path, (uint32_t)strlen(path));
}

static bool IsReservedDeviceName(const char* name, uint32_t length)
{
    static const char* const reserved[] = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    uint32_t stem = 0;
    // Only the text before the first dot counts, so "lpt9.tar.gz" is compared as "lpt9".
    while (stem < length && name[stem] != '.')
        ++stem;
    for (const char* r : reserved) {
        if (strlen(r) != stem)
            continue;
        uint32_t i = 0;
        while (i < stem && AsciiUpper(name[i]) == r[i])
            ++i;
        if (i == stem)
            return true;
    }
    return false;
}

const char* WhyNameIsNotPortable(const char* name, uint32_t length)
{
    if (length == 0)
        return "empty name";
    for (uint32_t i = 0; i < length; ++i) {
        // Unsigned, so that bytes above 127, as in UTF-8 names, are not negative and taken for
        // control characters.
        const unsigned char c = (unsigned char)name[i];
        if (c < 32)
            return "control character";
        if (IsPathSeparator((char)c))
            return "holds a separator";
        // strchr would also find the terminating zero, but a zero byte has already been refused as
        // a control character.
        if (strchr(":*?\"<>|", c))
            return "character not allowed in Windows names";
    }
    if (name[length - 1] == '.' || name[length - 1] == ' ')
        return "ends in a dot or blank";
    if (IsReservedDeviceName(name, length))
        return "reserved device name";
    return nullptr;
}
