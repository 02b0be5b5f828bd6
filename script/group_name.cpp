/*
 * Checks a folder name's last byte first, then scans every byte.
 */
#include "script/group_name.h"

#include <string.h>

bool GroupNameIsValid(const char* name)
{
    const size_t length = strlen(name);
    if (length == 0 || name[length - 1] == '.' || name[length - 1] == ' ')
        return false;
    // Without the cast, bytes above 127 would count as control characters where char is signed.
    for (; *name; ++name)
        if ((unsigned char)*name < 32 || strchr("\\/:*?\"<>|", *name))
            return false;
    return true;
}
