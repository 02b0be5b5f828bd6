#pragma once
// The one crossing between the program's texts (in g_textCodePage) and the
// wide Windows interfaces, so that a name means the same on every system
// whatever its own code page.
#include <stdint.h>
#include <wchar.h>

// `text` as UTF-16, in one of a few buffers used in turn (a call may take
// up to four texts). Bytes that are not a text of the code page give an
// empty text, never a guess.
const wchar_t* Wide(const char* text);
// The same for a text given by its length, into a buffer the caller owns of
// `capacity` wide characters; false when it does not convert or fit.
bool WidenInto(const char* text, int length, wchar_t* out, int capacity);
// `wide` in the program's code page into `out` of `size` bytes; false (and
// `out` empty) when it does not fit. An ANSI code page holds what it can,
// as the ANSI interfaces would.
bool Narrow(const wchar_t* wide, char* out, uint32_t size);
