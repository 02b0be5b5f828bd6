#include "shell/paint_background_win.h"

#include <string.h>

#include "shell/setup_state_win.h"
#include "shared/wide_text_win.h"

// The publisher's word mark "tEvo", set in three pieces so that the large
// second letter stands between the smaller first letter and the last two.
const char WORD_MARK_FIRST[] = "t";
const char WORD_MARK_SECOND[] = "E";
const char WORD_MARK_LAST_TWO[] = "vo";

static const COLORREF TEXT_WHITE = RGB(255, 255, 255);
static const BYTE SYMBOL_FONT_CHARSET = 80;

static void PaintBands(HDC dc, const RECT& client)
{
    for (uint32_t i = 0; i < PAINT_BAND_COUNT; ++i) {
        RECT band = {client.left, BandTop(i, (uint32_t)client.bottom), client.right,
                     BandBottom(i, (uint32_t)client.bottom)};
        HBRUSH brush = CreateSolidBrush(BandColor(i));
        if (!brush)
            continue;  // out of GDI objects: leave this band unpainted
        HGDIOBJ previous = SelectObject(dc, brush);
        FillRect(dc, &band, brush);
        if (previous)
            SelectObject(dc, previous);
        DeleteObject(brush);
    }
}

// All three fonts come from one LOGFONTA that is changed between creations.
PaintFonts CreatePaintFonts(int32_t screenWidth)
{
    const PaintFontHeights heights = FontHeightsForScreen(screenWidth);
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = heights.base;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FF_SWISS | DEFAULT_PITCH;
    memcpy(lf.lfFaceName, "Arial", sizeof "Arial");

    PaintFonts fonts;
    fonts.base = CreateFontIndirectA(&lf);
    lf.lfHeight = heights.large;
    fonts.large = CreateFontIndirectA(&lf);
    lf.lfHeight = heights.symbol;
    lf.lfCharSet = SYMBOL_FONT_CHARSET;
    memcpy(lf.lfFaceName, "Symbol", sizeof "Symbol");
    fonts.symbol = CreateFontIndirectA(&lf);
    return fonts;
}

void PaintFonts::Delete()
{
    HFONT* all[] = {&base, &large, &symbol};
    for (HFONT* font : all) {
        if (*font)
            DeleteObject(*font);
        *font = NULL;
    }
}

bool FontSelection::Use(HFONT font)
{
    if (!font)
        return false;
    HGDIOBJ previous = SelectObject(dc, font);
    if (!previous)
        return false;
    if (!original)
        original = previous;
    return true;
}

void FontSelection::Restore()
{
    if (original)
        SelectObject(dc, original);
}

// Draws `text` in `font` in `where` with `format`; with DT_CALCRECT it
// only measures, and `where` gets the text's size. False, with nothing
// drawn, when the font is missing.
static bool DrawPiece(FontSelection& selection, HFONT font, const char* text, RECT& where,
                      UINT format)
{
    if (!selection.Use(font))
        return false;
    DrawTextW(selection.dc, Wide(text), -1, &where, format);
    return true;
}

// Size of `text` in `font` as DT_CALCRECT answers it; 0 x 0 when the font
// is missing, so the layout still places the other pieces.
static PaintRect MeasurePiece(FontSelection& selection, HFONT font, const char* text,
                              const RECT& area)
{
    RECT r = area;
    if (!DrawPiece(selection, font, text, r, DT_CALCRECT | DT_SINGLELINE))
        r = {0, 0, 0, 0};
    return {r.left, r.top, r.right, r.bottom};
}

WordMarkLayout MeasureWordMark(FontSelection& selection, const PaintFonts& fonts, const RECT& area)
{
    const PaintRect lastTwoSize = MeasurePiece(selection, fonts.base, WORD_MARK_LAST_TWO, area);
    const PaintRect secondSize = MeasurePiece(selection, fonts.large, WORD_MARK_SECOND, area);
    const PaintRect firstSize = MeasurePiece(selection, fonts.symbol, WORD_MARK_FIRST, area);
    const PaintRect reduced = {area.left, area.top, area.right, area.bottom};
    return LayoutWordMark(reduced, firstSize, secondSize, lastTwoSize);
}

static void DrawMarkPiece(FontSelection& selection, HFONT font, const char* text,
                          const PaintRect& where, UINT format)
{
    RECT r = {where.left, where.top, where.right, where.bottom};
    DrawPiece(selection, font, text, r, format);
}

void PaintBackground(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);

    PaintBands(dc, client);

    PaintFonts fonts = CreatePaintFonts(GetSystemMetrics(SM_CXSCREEN));
    FontSelection selection = {dc, NULL};
    selection.Use(fonts.base);
    SetTextColor(dc, TEXT_WHITE);
    SetBkMode(dc, TRANSPARENT);

    RECT area = client;
    area.right -= RightMarginForScreen(GetSystemMetrics(SM_CXSCREEN));

    // The title: one line at the top, its right end at the margin. "&" marks
    // a prefix, as everywhere else in Windows text.
    DrawPiece(selection, fonts.base, g_setup.title, area, DT_SINGLELINE | DT_RIGHT);

    const WordMarkLayout mark = MeasureWordMark(selection, fonts, area);
    DrawMarkPiece(selection, fonts.base, WORD_MARK_LAST_TWO, mark.lastTwo,
                  DT_SINGLELINE | DT_VCENTER);
    DrawMarkPiece(selection, fonts.large, WORD_MARK_SECOND, mark.second,
                  DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    DrawMarkPiece(selection, fonts.symbol, WORD_MARK_FIRST, mark.first,
                  DT_SINGLELINE | DT_VCENTER | DT_RIGHT);

    selection.Restore();
    fonts.Delete();
    EndPaint(window, &ps);
}
