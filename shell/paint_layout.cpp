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
    const int32_t firstWidth = firstSize.Width();
    const int32_t secondWidth = secondSize.Width();
    const int32_t lastTwoWidth = lastTwoSize.Width();
    const int32_t right = area.right, bottom = area.bottom;

    WordMarkLayout m;
    m.tallest = lastTwoSize.Height();
    if (secondSize.Height() >= m.tallest)
        m.tallest = secondSize.Height();
    if (firstSize.Height() >= m.tallest)
        m.tallest = firstSize.Height();
    m.overlap = secondWidth / 8;

    const int32_t top = bottom - m.tallest;
    const int32_t eighth = m.tallest / 8;
    const int32_t sixteenth = m.tallest / 16;
    // The large letter overlaps the last two letters by the overlap, and the
    // first letter overlaps the large one by as much: the mark reads as one word.
    m.lastTwo = {right - lastTwoWidth - m.overlap, top, right, bottom - eighth};
    m.second = {right - lastTwoWidth - secondWidth, top, right - lastTwoWidth, bottom};
    const int32_t firstRight = right - lastTwoWidth - secondWidth + m.overlap;
    m.first = {firstRight - firstWidth, top, firstRight, bottom - eighth - sixteenth};
    return m;
}
