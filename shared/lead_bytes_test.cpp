#include "shared/lead_bytes.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

namespace {

struct LeadBytesCase {
    const char* name;
    uint8_t ranges[12];
    int size;
    const char* expected;  // the lead bytes as pairs of first and last, zero-ended
};

// The table holds exactly the bytes of the listed ranges.
std::vector<bool> Expected(const char* pairs)
{
    std::vector<bool> table(256, false);
    for (const unsigned char* p = (const unsigned char*)pairs; p[0]; p += 2)
        for (unsigned c = p[0]; c <= p[1]; ++c)
            table[c] = true;
    return table;
}

TEST(LeadBytes, TableHoldsTheRangesUpToTheEndMark)
{
    const LeadBytesCase cases[] = {
        {"none", {0}, 12, ""},
        // A one-byte code page: its ranges are not read at all.
        {"size 0", {0x81, 0x9F}, 0, ""},
        // Shift-JIS: two ranges, then the zero that ends the list.
        {"two ranges", {0x81, 0x9F, 0xE0, 0xFC, 0, 0}, 12, "\x81\x9F\xE0\xFC"},
        {"one byte wide", {0xA1, 0xA1}, 12, "\xA1\xA1"},
        {"up to 0xFF", {0x81, 0xFF}, 12, "\x81\xFF"},
        // A pair that would start past `size` is not read.
        {"cut by the size", {0x81, 0x82, 0xA1, 0xA2}, 3, "\x81\x82"},
        // All six pairs, no end mark.
        {"full",
         {1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11},
         12,
         "\x01\x01\x03\x03\x05\x05\x07\x07\x09\x09\x0B\x0B"},
    };
    for (const LeadBytesCase& c : cases) {
        bool table[256];
        memset(table, 1, sizeof table);
        FillLeadBytes(c.ranges, c.size, table);
        std::vector<bool> expected = Expected(c.expected);
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(expected[b], table[b]) << c.name << ", byte " << b;
    }
}

}  // namespace
