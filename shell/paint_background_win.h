#pragma once
#include <windows.h>
#include <stdint.h>

#include "shell/paint_layout.h"

// Paints the whole client area of the background window (WM_PAINT).
void PaintBackground(HWND window);

// The pieces PaintBackground is made of, also used by the Wine test probe to
// learn what the real fonts measure.

// The three fonts of the picture; a member is NULL when its font could not
// be created.
struct PaintFonts {
    HFONT base;    // title and the word mark's last two letters
    HFONT large;   // the word mark's second letter
    HFONT symbol;  // the word mark's first letter

    void Delete();
};
PaintFonts CreatePaintFonts(int32_t screenWidth);

// Selects fonts into a DC and remembers the DC's own font, so that it can be
// put back at the end. A font that could not be created is never selected.
struct FontSelection {
    HDC dc;
    HGDIOBJ original;

    bool Use(HFONT font);
    void Restore();
};

// Measures the word mark's pieces in their fonts and places them in `area`
// (the client rectangle less the right margin).
WordMarkLayout MeasureWordMark(FontSelection& selection, const PaintFonts& fonts, const RECT& area);

// The word mark's pieces: first letter, second letter, last two letters.
extern const char WORD_MARK_FIRST[];
extern const char WORD_MARK_SECOND[];
extern const char WORD_MARK_LAST_TWO[];
