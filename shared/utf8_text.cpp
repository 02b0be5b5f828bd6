/*
 * Checks UTF-8 with one strict decoder: the validator walks a text by the lengths it returns,
 * while the cut looks only at byte patterns and so relies on text that is already valid.
 */
#include "shared/utf8_text.h"

uint32_t DecodeUtf8Character(const uint8_t* text, uint32_t left, uint32_t* codePoint)
{
    const uint8_t lead = text[0];
    uint32_t length, minimum, value;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
        length = 2, minimum = 0x80, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, minimum = 0x800, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, minimum = 0x10000, value = lead & 0x07;
    else
        return 0;
    // Tested before any continuation byte is read, so a character broken off at the end never
    // reads past `left`.
    if (length > left)
        return 0;
    for (uint32_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (text[i] & 0x3F);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

bool IsValidUtf8(const uint8_t* text, uint32_t length)
{
    for (uint32_t at = 0; at < length;) {
        uint32_t codePoint;
        const uint32_t step = DecodeUtf8Character(text + at, length - at, &codePoint);
        if (!step)
            return false;
        at += step;
    }
    return true;
}

uint32_t Utf8CutToFit(const char* text, uint32_t length, uint32_t room)
{
    if (length <= room)
        return length;
    // With C3 A9 and room 1, text[1] is a continuation byte, so the cut drops to 0.
    uint32_t cut = room;
    // A continuation byte there means the cut would split a character.
    while (cut && (uint8_t(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}
