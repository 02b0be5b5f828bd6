/*
 * Splits an icon value into offsets and lengths within the caller's text, copying nothing.
 */
#include "script/icon_entry.h"

#include <string.h>

IconEntry SplitIconEntry(const char* value, uint32_t length)
{
    IconEntry entry;
    const char* comma = (const char*)memchr(value, ',', length);
    entry.hasName = comma != nullptr;
    entry.targetLength = comma ? (uint32_t)(comma - value) : length;
    // Searching only the target keeps a blank in the name from ending the program: "app.exe,My
    // App" gives 7, not 10.
    const char* blank = (const char*)memchr(value, ' ', entry.targetLength);
    entry.programLength = blank ? (uint32_t)(blank - value) : entry.targetLength;
    entry.nameStart = comma ? entry.targetLength + 1 : 0;
    entry.nameLength = length - entry.nameStart;
    return entry;
}
