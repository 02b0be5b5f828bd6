/*
 * Appends parts to a caller's field. Once a part does not fit, the field is emptied and later
 * parts are ignored, so a chain needs one check, at its end.
 */
#include "install/path_builder.h"

#include <string.h>

PathBuilder::PathBuilder(char* dest, uint32_t destCapacity)
    : text(dest), capacity(destCapacity), length(0), overflow(destCapacity == 0)
{
    if (capacity)
        text[0] = 0;
}

PathBuilder& PathBuilder::AppendN(const char* part, uint32_t count)
{
    if (overflow)
        return *this;
    // Equality fails too, since the terminator needs a byte: with capacity 4 and length 1, two
    // more characters fit and three do not.
    if (count >= capacity - length) {
        overflow = true;
        text[0] = 0;
        length = 0;
        return *this;
    }
    memcpy(text + length, part, count);
    length += count;
    text[length] = 0;
    return *this;
}

PathBuilder& PathBuilder::Append(const char* part)
{
    return AppendN(part, (uint32_t)strlen(part));
}

PathBuilder& PathBuilder::AppendChar(char c)
{
    return AppendN(&c, 1);
}

bool JoinPath(char* dest, uint32_t destCapacity, const char* first, const char* second)
{
    return PathBuilder(dest, destCapacity).Append(first).AppendChar('\\').Append(second).Fits();
}
