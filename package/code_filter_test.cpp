#include "package/code_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/util/solid_reference_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Code-like bytes: calls (E8) and jumps (E9) to a few targets from many
// places, runs of opcode bytes back to back, and noise between them.
Bytes CodeLike(size_t size, uint32_t seed)
{
    Bytes code(size);
    uint32_t x = seed * 2654435761u + 7;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        const uint32_t pick = x >> 24;
        if (pick < 40 && i + 5 <= size) {
            const int32_t target = int32_t((x >> 8) % 4) * 4096 - 2048;
            const int32_t operand = target - int32_t(i + 5);
            code[i] = pick < 30 ? 0xE8 : 0xE9;
            for (int b = 0; b < 4; ++b)
                code[i + 1 + b] = uint8_t(uint32_t(operand) >> (8 * b));
            i += 4;
        } else {
            code[i] = pick < 60 ? 0xE8 : uint8_t(x >> 16);  // lone opcode bytes too
        }
    }
    return code;
}

TEST(CodeFilter, EveryInputComesBackWhereverTheRangeLies)
{
    const Bytes cases[] = {
        CodeLike(50000, 1),
        Bytes(3000, 0xE8),  // every byte an opcode
        Bytes{0xE8, 0xFF, 0xFF, 0xFF, 0xFF, 0xE8, 0x00, 0x00, 0x00},  // ends inside an operand
        Bytes{0xE9, 0x00, 0x00, 0x00, 0x7F, 0xE8, 0xFE, 0xFF, 0xFF, 0xFF, 0xE8, 0x01, 0x02},
        Bytes{0xE8, 0x01, 0x02, 0x03},  // shorter than an instruction
        CodeLike(4000, 2),
    };
    for (const Bytes& original : cases) {
        for (CodeRange range : {CodeRange{0, uint32_t(original.size())},
                                CodeRange{3, uint32_t(original.size()) - 3},
                                CodeRange{1, uint32_t(original.size()) / 2}}) {
            SCOPED_TRACE(testing::Message() << original.size() << " bytes, range from "
                                            << range.start << ", " << range.length << " long");
            Bytes filtered = original;
            FilterBranches(filtered.data(), range);
            for (size_t i = 0; i < original.size(); ++i)  // outside the range, nothing moves
                if (i < range.start || i >= range.start + range.length)
                    ASSERT_EQ(filtered[i], original[i]) << i;
            Bytes back = filtered;
            UnfilterBranches(back.data(), range);
            EXPECT_EQ(back, original);
            Bytes reference = filtered;
            solid_reference::UnfilterBranches(reference, range.start, range.length);
            EXPECT_EQ(reference, original) << "the format's description undoes it the same way";
        }
    }
}

// The point of the filter: calls to one target from different places become
// the same bytes; a far operand (top byte neither 00 nor FF) stays.
TEST(CodeFilter, CallsToOneTargetBecomeTheSameBytes)
{
    Bytes code = {0x90, 0xE8, 0x10, 0x00, 0x00, 0x00,   // at 1: to 0x16 (after 6 + 0x10)
                  0x90, 0x90, 0xE8, 0x09, 0x00, 0x00, 0x00,  // at 8: to 0x16 (13 + 9)
                  0xE9, 0xF5, 0xFF, 0xFF, 0xFF,              // at 13: to 0x07 (18 - 11)
                  0xE8, 0x00, 0x00, 0x00, 0x12};             // far: stays
    const Bytes original = code;
    FilterBranches(code.data(), CodeRange{0, uint32_t(code.size())});
    EXPECT_EQ(Bytes(code.begin() + 1, code.begin() + 6), (Bytes{0xE8, 0x16, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(code.begin() + 8, code.begin() + 13), (Bytes{0xE8, 0x16, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(code.begin() + 13, code.begin() + 18), (Bytes{0xE9, 0x07, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(code.begin() + 18, code.end()), Bytes(original.begin() + 18, original.end()));
}

}  // namespace
