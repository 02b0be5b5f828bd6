/*
 * Pins the arithmetic behind the background painting: how a client height splits into colour
 * bands, how font heights and the right margin follow from the screen width, and where the three
 * pieces of the word mark land. The tests pass plain numbers and made-up measured rectangles, so
 * they need no window or device context. Expected values are mostly literals, so a change in
 * rounding shows as a difference of one pixel. The tests share no state and can run in any order.
 */
#include "shell/paint_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Inner bottoms are not in the list; the test for heights below 32 compares each of them with the
// next band's top.
std::vector<int32_t> BandBoundaries(uint32_t height)
{
    std::vector<int32_t> rows;
    for (uint32_t i = 0; i < PAINT_BAND_COUNT; ++i)
        rows.push_back(BandTop(i, height));
    rows.push_back(BandBottom(PAINT_BAND_COUNT - 1, height));
    return rows;
}

TEST(PaintBands, BoundariesForClientHeights)
{
    struct Case {
        uint32_t height;
        std::vector<int32_t> expected;  // 33 boundaries: every band's top, then the last bottom
    };
    std::vector<int32_t> one(33, 0);
    one[32] = 1;  // only the last band covers row 0
    std::vector<int32_t> perRow, rows24;
    for (int32_t i = 0; i <= 32; ++i) {
        perRow.push_back(i);
        rows24.push_back(24 * i);
    }
    // Boundary i is i * height / 32, truncated. 600 is no multiple of 32, so bands are 18 or 19
    // rows high: boundary 5 is 93.75, cut to 93.
    const std::vector<int32_t> rows600 = {0,   18,  37,  56,  75,  93,  112, 131, 150, 168, 187,
                                          206, 225, 243, 262, 281, 300, 318, 337, 356, 375, 393,
                                          412, 431, 450, 468, 487, 506, 525, 543, 562, 581, 600};
    const Case cases[] = {{1, one}, {32, perRow}, {768, rows24}, {600, rows600}};
    for (const Case& c : cases)
        EXPECT_EQ(BandBoundaries(c.height), c.expected) << "height " << c.height;
}

TEST(PaintBands, HeightBelow32LeavesBandsEmptyButCoversEveryRow)
{
    for (uint32_t height = 0; height < 32; ++height) {
        // covered holds the bottom of the band before; starting at 0, it also makes the first band
        // begin at row 0.
        uint32_t filled = 0, covered = 0;
        for (uint32_t i = 0; i < PAINT_BAND_COUNT; ++i) {
            const int32_t top = BandTop(i, height), bottom = BandBottom(i, height);
            ASSERT_LE(top, bottom);
            ASSERT_EQ(top, (int32_t)covered) << "bands leave no gap, height " << height;
            covered = bottom;
            // Adds 1 for a band that holds rows, 0 for an empty one. The heights sum to height, so
            // an equal count means no band is taller than one row.
            filled += bottom > top;
        }
        EXPECT_EQ(covered, height);
        EXPECT_EQ(filled, height) << "each filled band is one row here";
        if (height > 0) {
            EXPECT_EQ(
                BandBottom(PAINT_BAND_COUNT - 1, height) - BandTop(PAINT_BAND_COUNT - 1, height), 1)
                << "the last band always holds the bottom row";
        }
    }
}

TEST(PaintBands, ColoursRunFromBlue128To252)
{
    EXPECT_EQ(BandBlue(0), 128u);
    EXPECT_EQ(BandBlue(31), 252u);
    // A COLORREF keeps blue in bits 16 to 23. Blue grows by 4 a band: 128 is 0x80, 132 is 0x84,
    // and 128 + 31 * 4 = 252 is 0xFC.
    EXPECT_EQ(BandColor(0), 0x00800000u);
    EXPECT_EQ(BandColor(1), 0x00840000u);
    EXPECT_EQ(BandColor(31), 0x00FC0000u);
    for (uint32_t i = 0; i < PAINT_BAND_COUNT; ++i)
        EXPECT_EQ(BandColor(i) & 0xFFFFu, 0u) << "red and green stay 0 in band " << i;
}

TEST(PaintFonts, HeightsAndMarginFollowTheScreenWidth)
{
    struct Case {
        int32_t screenWidth, base, large, symbol, margin;
    };
    // The rows follow base = -(width / 16), large = 2 * base, symbol = 1.2 * base and margin =
    // width / 50, each truncated toward zero. Width 15 shows that large doubles the truncated
    // base: -(15 / 8) would be -1, not 0.
    const Case cases[] = {
        {800, -50, -100, -60, 16},   // -60.0 truncated, not -59
        {1024, -64, -128, -76, 20},  // from -76.8
        {1152, -72, -144, -86, 23},
        {1280, -80, -160, -96, 25},
        {1366, -85, -170, -102, 27},  // -(1366 / 16) truncated toward zero
        {1920, -120, -240, -144, 38},
        {640, -40, -80, -48, 12},
        {15, 0, 0, 0, 0},  // a degenerate screen asks for default heights
    };
    for (const Case& c : cases) {
        const PaintFontHeights h = FontHeightsForScreen(c.screenWidth);
        EXPECT_EQ(h.base, c.base) << "screen width " << c.screenWidth;
        EXPECT_EQ(h.large, c.large) << "screen width " << c.screenWidth;
        EXPECT_EQ(h.symbol, c.symbol) << "screen width " << c.screenWidth;
        EXPECT_EQ(RightMarginForScreen(c.screenWidth), c.margin)
            << "screen width " << c.screenWidth;
    }
}

PaintRect Measured(int32_t width, int32_t height)
{
    // DT_CALCRECT keeps left and top of the rectangle it is given.
    return {0, 0, width, height};
}

void ExpectRect(const PaintRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST(PaintWordMark, PiecesOverlapByAnEighthOfTheLargeLetter)
{
    // 1024 x 768 client area, margin 20: the text ends at x = 1004.
    const PaintRect area = {0, 0, 1004, 768};
    // The pieces are placed from the right: the last starts at 1004 - 90 = 914, the second at 914
    // - 79 = 835. All tops are 768 - 147 = 621.
    const WordMarkLayout m =
        LayoutWordMark(area, Measured(40, 70), Measured(79, 147), Measured(90, 74));
    EXPECT_EQ(m.tallest, 147);
    EXPECT_EQ(m.overlap, 9);  // 79 / 8 truncated
    // An eighth of the tallest height is 18 and a sixteenth 9, each truncated on its own.
    ExpectRect(m.lastTwo, 1004 - 90 - 9, 621, 1004, 768 - 18);
    ExpectRect(m.second, 1004 - 90 - 79, 621, 1004 - 90, 768);
    ExpectRect(m.first, 835 + 9 - 40, 621, 835 + 9, 768 - 18 - 9);
    // The last rectangle is widened to the left by the overlap, from 914 to 905; the first keeps
    // its width of 40 and moves right instead, to end at 844.
    EXPECT_EQ(m.second.right - m.lastTwo.left, m.overlap);
    EXPECT_EQ(m.first.right - m.second.left, m.overlap);
}

TEST(PaintWordMark, TallestPieceSetsTheCommonTop)
{
    struct Case {
        int32_t h1, h2, h3, tallest;
    };
    // Each piece is the tallest once, then all tie. With nothing measured, the tops fall on the
    // bottom edge, 600.
    const Case cases[] = {
        {10, 20, 30, 30}, {10, 30, 20, 30}, {30, 20, 10, 30}, {25, 25, 25, 25}, {0, 0, 0, 0},
    };
    const PaintRect area = {0, 0, 800, 600};
    for (const Case& c : cases) {
        const WordMarkLayout m =
            LayoutWordMark(area, Measured(5, c.h1), Measured(16, c.h2), Measured(7, c.h3));
        EXPECT_EQ(m.tallest, c.tallest);
        EXPECT_EQ(m.lastTwo.top, 600 - c.tallest);
        EXPECT_EQ(m.second.top, 600 - c.tallest);
        EXPECT_EQ(m.first.top, 600 - c.tallest);
        EXPECT_EQ(m.second.bottom, 600);
    }
}

TEST(PaintWordMark, MeasuredRectanglesAreUsedAsWidthAndHeight)
{
    // Rectangles measured from a non-zero origin give the same layout.
    const PaintRect area = {0, 0, 784, 600};
    const WordMarkLayout atOrigin =
        LayoutWordMark(area, Measured(30, 60), Measured(64, 115), Measured(60, 58));
    // Taking the origin (7, 3) off gives 30 x 60, 64 x 115 and 60 x 58, the sizes used above.
    const WordMarkLayout shifted =
        LayoutWordMark(area, {7, 3, 37, 63}, {7, 3, 71, 118}, {7, 3, 67, 61});
    ExpectRect(shifted.first, atOrigin.first.left, atOrigin.first.top, atOrigin.first.right,
               atOrigin.first.bottom);
    ExpectRect(shifted.second, atOrigin.second.left, atOrigin.second.top, atOrigin.second.right,
               atOrigin.second.bottom);
    ExpectRect(shifted.lastTwo, atOrigin.lastTwo.left, atOrigin.lastTwo.top, atOrigin.lastTwo.right,
               atOrigin.lastTwo.bottom);
}

TEST(PaintWordMark, MissingPiecesMeasureZero)
{
    // A font that could not be created leaves its piece unmeasured (0 x 0);
    // the other pieces still line up at the right edge.
    const PaintRect area = {0, 0, 784, 600};
    // The overlap comes from the second piece alone, 64 / 8 = 8, so the empty first piece
    // collapses to x = 720 + 8 = 728.
    const WordMarkLayout m =
        LayoutWordMark(area, Measured(0, 0), Measured(64, 115), Measured(0, 0));
    ExpectRect(m.second, 784 - 64, 600 - 115, 784, 600);
    EXPECT_EQ(m.first.right, 784 - 64 + 8);
    EXPECT_EQ(m.first.left, m.first.right);
}

}  // namespace
