/*
 * Checks MeasureSpace against a table of byte counts, several of them right at a change of unit.
 */
#include "shell/space_figures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SpaceFigures, AmountsInTheLargestUnitBelow1024WithOneDecimalRoundedDown)
{
    const uint64_t kb = 1024, mb = kb * kb, gb = mb * kb, tb = gb * kb;
    // The largest count stops at 'T' after three shifts, leaving 2^34 - 1: whole is 2^24 - 1 =
    // 16777215, tenths 1023 * 10 >> 10 = 9.
    struct Case {
        uint64_t bytes;
        const char* shown;
    } cases[] = {
        {0, "0.0 KB"},
        {1023, "0.9 KB"},
        {1024, "1.0 KB"},
        {mb - 1, "1023.9 KB"},
        {mb, "1.0 MB"},
        {12 * mb + mb * 31 / 100, "12.3 MB"},
        {gb - 1, "1023.9 MB"},
        {45 * gb + gb / 2, "45.5 GB"},
        {3 * tb, "3.0 TB"},
        {5000 * tb, "5000.0 TB"},
        {~(uint64_t)0, "16777215.9 TB"},
    };
    for (const Case& c : cases) {
        const SpaceAmount amount = MeasureSpace(c.bytes);
        EXPECT_LE(amount.tenths, 9u);
        // All cases share this check, so a failure also prints the byte count.
        EXPECT_EQ(c.shown, std::to_string(amount.whole) + "." + std::to_string(amount.tenths) +
                               " " + amount.unit + "B")
            << c.bytes;
    }
}

}  // namespace
