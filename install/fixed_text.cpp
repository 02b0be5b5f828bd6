#include "install/fixed_text.h"

#include <string.h>

#include "shared/text_code_page.h"

FixedText::FixedText(char* field, uint32_t fieldCapacity, TextOverflow overflowPolicy)
    : text(field), capacity(fieldCapacity), length(0), policy(overflowPolicy),
      overflow(fieldCapacity == 0)
{
    if (capacity)
        text[0] = '\0';
}

FixedText& FixedText::AppendPart(const char* part, uint32_t count)
{
    if (overflow)
        return *this;
    uint32_t room = capacity - 1 - length;
    if (count > room) {
        overflow = true;
        if (policy == TEXT_REFUSE) {
            length = 0;
            text[0] = '\0';
            return *this;
        }
        count = TextCutToFit(part, count, room);
    }
    // The part may come from the field itself (a prefix copied in place).
    memmove(text + length, part, count);
    length += count;
    text[length] = '\0';
    return *this;
}

FixedText& FixedText::Append(const char* part)
{
    size_t count = strlen(part);
    // A longer count is clamped, not wrapped to a small one: UINT32_MAX exceeds any room, so the
    // policy applies.
    return AppendPart(part, count < UINT32_MAX ? (uint32_t)count : UINT32_MAX);
}

FixedText& FixedText::AppendChar(char c)
{
    return AppendPart(&c, 1);
}

bool CopyText(char* dest, uint32_t size, const char* src)
{
    return FixedText(dest, size, TEXT_CUT_TO_FIT).Append(src).Fits();
}

bool CopyTextPart(char* dest, uint32_t size, const char* src, uint32_t length)
{
    return FixedText(dest, size, TEXT_CUT_TO_FIT).AppendPart(src, length).Fits();
}

bool JoinPath(char* dest, uint32_t size, const char* first, const char* second)
{
    return FixedText(dest, size, TEXT_REFUSE).Append(first).AppendChar('\\').Append(second).Fits();
}

bool JoinPlainPath(char* dest, uint32_t size, const char* folder, const char* relative,
                   LeadByteTable lead)
{
    char joined[LONG_PATH_CAPACITY];
    if (!JoinPath(joined, sizeof joined, folder, relative))
        return false;
    if (NormalizePath(joined, (uint32_t)strlen(joined), dest, size, lead))
        return true;
    // No code page has '/' as a trail byte: it is a separator wherever it stands.
    for (char* c = joined; *c; ++c)
        if (*c == '/')
            *c = '\\';
    return FixedText(dest, size, TEXT_REFUSE).Append(joined).Fits();
}
