/*
 * Carries text between the program's code page and UTF-16 for the Windows calls made here. Texts
 * going out pass through a shared ring of four static buffers, and texts coming back are narrowed
 * into the caller's storage. Failed conversions leave an empty string, not a partial one, so
 * callers can use the output without checking first.
 */
#include "shared/wide_text_win.h"

#include <windows.h>

#include "shared/lead_bytes.h"
#include "shared/text_code_page.h"

// Long enough for the longest path the wide interfaces take.
static const int kWideCapacity = 32768;
static wchar_t g_wide[4][kWideCapacity];
static unsigned g_nextWide;

// The next of the buffers, used in turn.
static wchar_t* NextWideBuffer()
{
    // A returned buffer outlasts three further requests; the fourth overwrites it.
    return g_wide[g_nextWide++ % 4];
}

static DWORD StrictFlags()
{
    // Without this flag, malformed UTF-8 would be converted with replacement characters instead of
    // failing.
    return g_textCodePage == CODE_PAGE_UTF8 ? MB_ERR_INVALID_CHARS : 0;
}

bool WidenInto(const char* text, int length, wchar_t* out, int capacity)
{
    // One unit is held back because a conversion by length writes no terminator.
    const int made =
        MultiByteToWideChar(g_textCodePage, StrictFlags(), text, length, out, capacity - 1);
    out[made > 0 ? made : 0] = 0;
    // The system call fails on length 0, so an empty text is accepted separately.
    return made > 0 || length == 0;
}

const wchar_t* Wide(const char* text)
{
    wchar_t* out = NextWideBuffer();
    WidenInto(text, lstrlenA(text), out, kWideCapacity);
    return out;
}

bool Narrow(const wchar_t* wide, char* out, uint32_t size)
{
    if (WideCharToMultiByte(g_textCodePage, 0, wide, -1, out, (int)size, nullptr, nullptr) > 0)
        return true;
    // A failed conversion may already have written part of the text.
    if (size)
        out[0] = 0;
    return false;
}

bool ReadWindowsDirectory(char* out, uint32_t size)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // When the buffer is too small, the call returns the size needed, so a length of MAX_PATH or
    // more means no path was stored.
    if (length > 0 && length < MAX_PATH)
        return Narrow(folder, out, size);
    if (size)
        out[0] = 0;
    return false;
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags)
{
    return MessageBoxW(owner, Wide(text), caption ? Wide(caption) : nullptr, flags);
}

void SetItemText(HWND dialog, int item, const char* text)
{
    SetDlgItemTextW(dialog, item, Wide(text));
}

void ReadItemText(HWND dialog, int item, char* out, uint32_t size)
{
    wchar_t* wide = NextWideBuffer();
    wide[0] = 0;
    GetDlgItemTextW(dialog, item, wide, kWideCapacity);
    Narrow(wide, out, size);
}

const char* CommandLineText()
{
    // One UTF-16 unit needs at most three bytes of UTF-8; a surrogate pair takes four for its two
    // units.
    static char text[3 * 32768];
    Narrow(GetCommandLineW(), text, sizeof text);
    return text;
}

LONG ReadTextValue(HKEY key, const char* name, uint32_t units, char* out, uint32_t size,
                   DWORD* type)
{
    const wchar_t* wideName = Wide(name);
    wchar_t* value = NextWideBuffer();
    // Keeps one unit free, so the terminator written after a full read stays inside the buffer.
    if (units > (uint32_t)kWideCapacity - 1)
        units = kWideCapacity - 1;
    DWORD length = units * sizeof value[0];
    LONG status = RegQueryValueExW(key, wideName, nullptr, type, (BYTE*)value, &length);
    // Room is kept for a terminator: a stored text need not end in one.
    value[status == ERROR_SUCCESS ? length / sizeof value[0] : 0] = 0;
    // Text that was read but does not fit `out` is reported like a value too long for the registry
    // read.
    if (status == ERROR_SUCCESS && !Narrow(value, out, size))
        status = ERROR_MORE_DATA;
    if (status != ERROR_SUCCESS && size)
        out[0] = 0;
    return status;
}

uint32_t RecodeText(uint32_t from, uint32_t to, const char* text, uint32_t length, wchar_t* wide,
                    uint32_t units, char* out, uint32_t size)
{
    const int made = MultiByteToWideChar(from, from == CODE_PAGE_UTF8 ? MB_ERR_INVALID_CHARS : 0,
                                         text, (int)length, wide, (int)units);
    if (made <= 0)
        return 0;
    // UTF-8 holds every character, and takes no question about it.
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(to, 0, wide, made, out, (int)size, nullptr,
                                          to == CODE_PAGE_UTF8 ? nullptr : &lossy);
    return bytes > 0 && !lossy ? (uint32_t)bytes : 0;
}

void ReadTextLeadBytes(bool table[256])
{
    CPINFO info;
    bool twoByte =
        g_textCodePage != CODE_PAGE_UTF8 && GetCPInfo(CP_ACP, &info) && info.MaxCharSize >= 2;
    // For UTF-8 GetCPInfo is not called and `info` stays unfilled; the count is then 0.
    FillLeadBytes(info.LeadByte, twoByte ? MAX_LEADBYTES : 0, table);
}
