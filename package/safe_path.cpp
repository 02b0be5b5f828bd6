#include "package/safe_path.h"

#include <string.h>

#include "package/file_entry.h"
#include "package/package_node.h"

static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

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
    if (length >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return PATH_DOUBLE_SEPARATOR;
    if (memchr(path, ':', length))
        return PATH_DRIVE_OR_COLON;
    uint32_t partStart = 0;
    for (uint32_t i = 0; i <= length; ++i) {
        if (i == length || IsSeparator(path[i])) {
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

bool PackagePathsAreSafe(const PackageNode& root)
{
    for (int32_t i = root.FindChild(NODE_FILE, 0); i >= 0; i = root.FindChild(NODE_FILE, (uint32_t)i + 1)) {
        const PackageNode* file = root.ChildAt((uint32_t)i);
        const char* path;
        uint32_t length;
        if (file && FileNodePath(*file, &path, &length) && !IsSafeRelativePath(path, length))
            return false;
    }
    return true;
}
