#pragma once
// UTF-8 as a package's texts and a log hold it: the shortest form of each
// character, none of the halves of a UTF-16 pair, nothing past U+10FFFF, so
// that every text converts to UTF-16 and back unchanged.
#include <stdint.h>

// The length (1 to 4) of the character at `text`, of which `left` bytes
// remain, with its code point; 0 when the bytes there are not UTF-8.
uint32_t DecodeUtf8Character(const uint8_t* text, uint32_t left, uint32_t* codePoint);

bool IsValidUtf8(const uint8_t* text, uint32_t length);

// The longest beginning of the `length` bytes of valid UTF-8 at `text` that
// fits in `room` bytes and ends between characters.
uint32_t Utf8CutToFit(const char* text, uint32_t length, uint32_t room);
