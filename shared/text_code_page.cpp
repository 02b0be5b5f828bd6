/*
 * Holds the program-wide text code page, which TextCutToFit reads to choose its cut.
 */
#include "shared/text_code_page.h"

#include "shared/utf8_text.h"

uint32_t g_textCodePage = 0;

bool IsRecordedCodePage(uint32_t codePage)
{
    static const uint16_t kRecorded[] = {874,  932,  936,  949,  950,  1250, 1251, 1252,
                                         1253, 1254, 1255, 1256, 1257, 1258, CODE_PAGE_UTF8};
    for (uint16_t known : kRecorded)
        if (codePage == known)
            return true;
    return false;
}

uint32_t TextCutToFit(const char* text, uint32_t length, uint32_t room)
{
    // A text of exactly `room` bytes stays whole, so a terminator needs a byte beyond `room`.
    if (length <= room)
        return length;
    return g_textCodePage == CODE_PAGE_UTF8 ? Utf8CutToFit(text, length, room) : room;
}
