#include "install/folder_levels.h"

#include <string.h>

void FolderChain::Start(const char* path)
{
    text = path;
    length = (uint32_t)strlen(path);
    const char* first = strchr(path, '\\');
    position = first ? (uint32_t)(first - path) + 1 : length;
    wholeGiven = false;
}

bool FolderChain::Next(uint32_t* prefixLength)
{
    for (uint32_t i = position; i < length; ++i) {
        if (text[i] == '\\') {
            position = i + 1;
            *prefixLength = i;
            return true;
        }
    }
    position = length;
    if (wholeGiven)
        return false;
    wholeGiven = true;
    *prefixLength = length;
    return true;
}
