#include "install/folder_levels.h"

// True when a level ends at `at`: a backslash that follows a name byte and
// whose run of backslashes is followed by more name.
static bool LevelEndsAt(const char* text, uint32_t length, uint32_t at)
{
    if (at == 0 || at >= length || text[at] != '\\' || text[at - 1] == '\\')
        return false;
    while (at < length && text[at] == '\\')
        ++at;
    return at < length;
}

uint32_t DeeperFolderLevel(const char* text, uint32_t length, uint32_t level)
{
    for (uint32_t at = level + 1; at < length; ++at) {
        if (LevelEndsAt(text, length, at))
            return at;
    }
    return length;
}

uint32_t ParentFolderLevel(const char* text, uint32_t level)
{
    // Every level is a prefix of the text, so the bytes up to `level` decide.
    for (uint32_t at = level; at-- > 1;) {
        if (LevelEndsAt(text, level, at))
            return at;
    }
    return 0;
}
