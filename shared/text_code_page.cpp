#include "shared/text_code_page.h"

#include "shared/utf8_text.h"

uint32_t g_textCodePage = 0;

uint32_t TextCutToFit(const char* text, uint32_t length, uint32_t room)
{
    if (length <= room)
        return length;
    return g_textCodePage == CODE_PAGE_UTF8 ? Utf8CutToFit(text, length, room) : room;
}
