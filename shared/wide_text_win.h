#pragma once
// The one crossing between the program's texts (in g_textCodePage) and the
// wide Windows interfaces, so that a name means the same on every system
// whatever its own code page.
#include <stdint.h>
#include <wchar.h>
#include <windows.h>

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

// The Windows directory in the program's texts; false when it does not fit.
bool ReadWindowsDirectory(char* out, uint32_t size);
// The program's command line in its texts (empty when it does not fit).
const char* CommandLineText();
// Reads the value `name` of an open key as text into `out` of `size` bytes:
// at most `units` wide characters, a longer value not at all (a cut path
// would name another folder). Answers the read's status: ERROR_SUCCESS only
// when the value was read whole and fits `out`, which is empty otherwise.
// `type`, when given, receives the value's registry type.
LONG ReadTextValue(HKEY key, const char* name, uint32_t units, char* out, uint32_t size,
                   DWORD* type = nullptr);
// `length` bytes of `text` in code page `from` (0: the system's ANSI one)
// turned into code page `to`, in `out` of `size` bytes, through `wide` of
// `units` characters: the bytes made, or 0 when the text is not of `from`
// (UTF-8 that is not UTF-8), does not fit, or holds a character `to` has not.
uint32_t RecodeText(uint32_t from, uint32_t to, const char* text, uint32_t length, wchar_t* wide,
                    uint32_t units, char* out, uint32_t size);
// The lead bytes of the program's texts: the system's ANSI code page's, or
// none for UTF-8, whose bytes of a character are never a separator.
void ReadTextLeadBytes(bool table[256]);

// The dialog and message calls, with the program's texts.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags);
void SetItemText(HWND dialog, int item, const char* text);
// The item's text into `out` of `size` bytes; empty when it does not fit
// (a cut path would name another folder).
void ReadItemText(HWND dialog, int item, char* out, uint32_t size);
