#include "script/setup_script.h"

#include <string.h>

#include "shared/ascii_case.h"
#include "shared/text_code_page.h"

// Offsets are 32-bit signed and the "not found" offset is the length + 1, so
// a script must leave room for that. A real script is a few hundred bytes;
// anything near 2 GB is read only up to this bound.
static const uint32_t MAX_SCRIPT_LENGTH = 0x7FFFFFFEu;

uint32_t ScriptLineEnd(const char* script, uint32_t length, uint32_t p)
{
    while (p < length && script[p] != '\r' && script[p] != '\n')
        ++p;
    return p;
}

// Compares keyLength bytes; the caller has made sure that many are there.
static bool KeyMatches(const char* text, const char* key, uint32_t keyLength)
{
    for (uint32_t i = 0; i < keyLength; ++i) {
        if (AsciiLower((uint8_t)text[i]) != AsciiLower((uint8_t)key[i]))
            return false;
    }
    return true;
}

bool ScriptKeyAt(const char* script, uint32_t length, uint32_t p, const char* key)
{
    uint32_t keyLength = (uint32_t)strlen(key);
    return p <= length && keyLength <= length - p && KeyMatches(script + p, key, keyLength);
}

int FindScriptValueIn(const char* script, uint32_t length, const char* key, char* dest,
                      uint32_t destSize, int32_t start, int32_t* next, bool* truncated)
{
    if (truncated)
        *truncated = false;
    if (!script)
        length = 0;
    if (length > MAX_SCRIPT_LENGTH)
        length = MAX_SCRIPT_LENGTH;
    const uint32_t end = length;
    if (next)
        *next = (int32_t)(end + 1);
    // A negative start names no line of the script.
    if (!key || start < 0)
        return 0;

    const uint32_t keyLength = (uint32_t)strlen(key);
    uint32_t p = (uint32_t)start;
    while (p < end) {
        uint32_t lineEnd = ScriptLineEnd(script, end, p);
        // Fewer bytes left than the key is long: no later line can hold it.
        if (keyLength > end - p)
            break;
        if (KeyMatches(script + p, key, keyLength)) {
            uint32_t valueLength = lineEnd - (p + keyLength);
            if (destSize == 0) {
                // Not even the terminator fits; the destination stays untouched.
                if (truncated)
                    *truncated = true;
            } else {
                // A value cut to fit keeps whole characters (of UTF-8).
                uint32_t copied = TextCutToFit(script + p + keyLength, valueLength, destSize - 1);
                memcpy(dest, script + p + keyLength, copied);
                dest[copied] = '\0';
                if (truncated)
                    *truncated = copied < valueLength;
            }
            if (next)
                *next = (int32_t)(lineEnd + 1);
            return 1;
        }
        p = lineEnd + 1;
    }
    return 0;
}
