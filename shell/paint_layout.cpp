#include "shell/paint_layout.h"

int32_t BandTop(uint32_t band, uint32_t height)
{
    return (int32_t)((band * height) >> 5);
}

int32_t BandBottom(uint32_t band, uint32_t height)
{
    return BandTop(band + 1, height);
}

uint32_t BandBlue(uint32_t band)
{
    return 128 + 4 * band;
}

uint32_t BandColor(uint32_t band)
{
    return BandBlue(band) << 16;
}

PaintFontHeights FontHeightsForScreen(int32_t screenWidth)
{
    PaintFontHeights h;
    // 64-bit product: no overflow for any width a screen can report.
    h.base = (int32_t)(-((int64_t)screenWidth * 64) / 1024);
    h.large = 2 * h.base;
    // The product must be rounded to double before it is truncated: on x87
    // (the 32-bit build) the extended-precision -100 * 0.6 is -59.999...,
    // which would truncate to -59 instead of -60. A volatile store forces
    // the rounding on every target.
    volatile double product = h.large * 0.6;
    h.symbol = (int32_t)product;
    return h;
}

int32_t RightMarginForScreen(int32_t screenWidth)
{
    return screenWidth / 50;
}

WordMarkLayout LayoutWordMark(const PaintRect& area, const PaintRect& firstSize,
                              const PaintRect& secondSize, const PaintRect& lastTwoSize)
{
    const int32_t w1 = firstSize.Width(), h1 = firstSize.Height();
    const int32_t w2 = secondSize.Width(), h2 = secondSize.Height();
    const int32_t w3 = lastTwoSize.Width(), h3 = lastTwoSize.Height();
    const int32_t r = area.right, b = area.bottom;

    WordMarkLayout m;
    m.tallest = h3;
    if (h2 >= m.tallest)
        m.tallest = h2;
    if (h1 >= m.tallest)
        m.tallest = h1;
    m.overlap = w2 / 8;

    const int32_t top = b - m.tallest;
    const int32_t eighth = m.tallest / 8;
    const int32_t sixteenth = m.tallest / 16;
    // The large letter overlaps the last two letters by e, and the first
    // letter overlaps the large one by e: the mark reads as one word.
    m.lastTwo = {r - w3 - m.overlap, top, r, b - eighth};
    m.second = {r - w3 - w2, top, r - w3, b};
    const int32_t firstRight = r - w3 - w2 + m.overlap;
    m.first = {firstRight - w1, top, firstRight, b - eighth - sixteenth};
    return m;
}
