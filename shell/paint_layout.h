#pragma once
#include <stdint.h>

// The geometry of the background picture, kept free of GDI so that it can be
// checked natively: band rows and colours, font heights, the right margin and
// the places of the three word-mark pieces. paint_background_win.cpp only
// feeds it the client rectangle, the screen width and the measured text.

const uint32_t PAINT_BAND_COUNT = 32;

struct PaintRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

// First row of band `band` (0 = top) for a client area `height` rows high.
// The product is taken as an unsigned 32-bit value and divided by a shift,
// so the first band starts at row 0 and the last one ends at `height`.
int32_t BandTop(uint32_t band, uint32_t height);
// One past the last row of the band: the next band's top.
int32_t BandBottom(uint32_t band, uint32_t height);
// Blue level of the band: 128 at the top, 252 at the bottom.
uint32_t BandBlue(uint32_t band);
// The band's colour as a COLORREF (0x00BBGGRR): blue only.
uint32_t BandColor(uint32_t band);

// Character heights (negative: pixels of character height) of the three
// fonts. They follow the primary screen's width, not the window's.
struct PaintFontHeights {
    int32_t base;    // title and the word mark's last two letters
    int32_t large;   // the word mark's second letter
    int32_t symbol;  // the word mark's first letter
};
PaintFontHeights FontHeightsForScreen(int32_t screenWidth);

// Distance between the client area's right edge and the right end of all text.
int32_t RightMarginForScreen(int32_t screenWidth);

// Where the word mark's pieces go inside `area` (the client rectangle with the
// margin already taken off its right edge), given the rectangles DrawText's
// DT_CALCRECT answered for each piece in its own font.
struct WordMarkLayout {
    int32_t tallest;    // the largest of the three measured heights
    int32_t overlap;    // an eighth of the large letter's width
    PaintRect lastTwo;  // base font, left-aligned, vertically centred
    PaintRect second;   // large font, centred
    PaintRect first;    // symbol font, right-aligned, vertically centred
};
WordMarkLayout LayoutWordMark(const PaintRect& area, const PaintRect& firstSize,
                              const PaintRect& secondSize, const PaintRect& lastTwoSize);
