#include <algorithm>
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
        if (pick < 60 && i + 7 <= size) {
            // A call, a jump, or a RIP-relative LEA (48 8D 05+8r).
            const int32_t target = int32_t((x >> 8) % 4) * 4096 - 2048;
            size_t at = i;
            if (pick < 30) {
                code[at++] = 0xE8;
            } else if (pick < 40) {
                code[at++] = 0xE9;
            } else {
                code[at++] = 0x48, code[at++] = 0x8D, code[at++] = uint8_t(0x05 | (x >> 5 & 0x38));
            }
            const int32_t operand = target - int32_t(at + 4);
            for (int b = 0; b < 4; ++b)
                code[at + b] = uint8_t(uint32_t(operand) >> (8 * b));
            i = at + 3;
        } else {
            code[i] = pick < 70   ? 0xE8
                      : pick < 80 ? 0x8D
                                  : uint8_t(x >> 16);  // lone opcode bytes too
        }
    }
    return code;
}

TEST(CodeFilter, EveryInputComesBackWhereverTheRangeLies)
{
    const Bytes cases[] = {
        CodeLike(50000, 1),
        Bytes(3000, 0xE8),  // every byte an opcode
        Bytes(3000, 0x8D),  // every byte an opcode and a RIP-relative ModRM byte
        Bytes{0x8B, 0x05, 0xE8, 0x05, 0x8D, 0x05, 0x00, 0x00, 0x00, 0xFF, 0x15, 0xE8, 0, 0, 0xFF},
        Bytes{0xE8, 0xFF, 0xFF, 0xFF, 0xFF, 0xE8, 0x00, 0x00, 0x00},  // ends inside an operand
        Bytes{0xE9, 0x00, 0x00, 0x00, 0x7F, 0xE8, 0xFE, 0xFF, 0xFF, 0xFF, 0xE8, 0x01, 0x02},
        Bytes{0xE8, 0x01, 0x02, 0x03},  // shorter than an instruction
        CodeLike(4000, 2),
    };
    for (const Bytes& original : cases) {
        for (CodeRange range :
             {CodeRange{0, uint32_t(original.size())}, CodeRange{3, uint32_t(original.size()) - 3},
              CodeRange{1, uint32_t(original.size()) / 2}}) {
            for (uint8_t filter : {CODE_FILTER_X86, CODE_FILTER_X64}) {
                SCOPED_TRACE(testing::Message()
                             << original.size() << " bytes, range from " << range.start << ", "
                             << range.length << " long, filter " << int(filter));
                Bytes filtered = original;
                FilterCode(filtered.data(), uint32_t(filtered.size()), range, filter);
                for (size_t i = 0; i < original.size(); ++i)  // outside the range, nothing moves
                    if (i < range.start || i >= range.start + range.length) {
                        ASSERT_EQ(filtered[i], original[i]) << i;
                    }
                Bytes back = filtered;
                UnfilterCode(back.data(), uint32_t(back.size()), range, filter);
                EXPECT_EQ(back, original);
                Bytes reference = filtered;
                solid_reference::UnfilterCode(reference, range.start, range.length, filter);
                EXPECT_EQ(reference, original) << "the format's description undoes it the same way";
            }
        }
    }
}

// A window hands the decoder each node in pieces of any size: undone piece
// by piece, with the bytes not yet final handed in again, it comes back
// exactly as undone whole, for one range or several.
TEST(CodeFilter, UndoneInPiecesAsWhole)
{
    const Bytes inputs[] = {CodeLike(20000, 3), Bytes(700, 0xE8), Bytes(700, 0x8D), CodeLike(3000, 4)};
    for (const Bytes& original : inputs) {
        const uint32_t size = uint32_t(original.size());
        const std::vector<CodeRange> layouts[] = {
            {{0, size}}, {{5, size / 3}, {size / 3 + 9, 4}, {size / 2, size / 2 - 2}}};
        for (const std::vector<CodeRange>& ranges : layouts)
            for (uint8_t filter : {CODE_FILTER_X86, CODE_FILTER_X64})
                for (uint32_t largest : {1u, 7u, 64u, 5000u}) {
                    SCOPED_TRACE(testing::Message() << size << " bytes, " << ranges.size()
                                                    << " ranges, filter " << int(filter)
                                                    << ", pieces up to " << largest);
                    Bytes filtered = original;
                    for (const CodeRange& range : ranges)
                        FilterCode(filtered.data(), size, range, filter);
                    Bytes back, pending;
                    CodeScan scan;
                    uint32_t from = 0, fed = 0, turn = 0;
                    while (back.size() < size) {
                        ASSERT_LT(turn, 4 * size + 10) << "the pieces never finish";
                        const uint32_t take = std::min(size - fed, 1 + (turn++ * 2654435761u >> 7) % largest);
                        pending.insert(pending.end(), filtered.begin() + fed, filtered.begin() + fed + take);
                        fed += take;
                        const uint32_t final = UnfilterCodePiece(pending.data(), from, fed, size, ranges.data(),
                                                                 uint32_t(ranges.size()), filter, scan);
                        ASSERT_GE(final, from);
                        ASSERT_LE(final, fed);
                        back.insert(back.end(), pending.begin(), pending.begin() + (final - from));
                        pending.erase(pending.begin(), pending.begin() + (final - from));
                        from = final;
                    }
                    EXPECT_EQ(back, original);
                }
    }
}

// The point of the filter: calls to one target from different places become
// the same bytes; a jump, and an operand that cannot reach inside the node,
// stay.
TEST(CodeFilter, CallsToOneTargetBecomeTheSameBytes)
{
    Bytes code = {0x90, 0xE8, 0x10, 0x00, 0x00, 0x00,        // at 1: to 0x16 (after 6 + 0x10)
                  0x90, 0x90, 0xE8, 0x09, 0x00, 0x00, 0x00,  // at 8: to 0x16 (13 + 9)
                  0xE9, 0xF5, 0xFF, 0xFF, 0xFF,              // at 13: a jump, stays
                  0xE8, 0x00, 0x00, 0x00, 0x12};             // far: stays
    const Bytes original = code;
    FilterCode(code.data(), uint32_t(code.size()), CodeRange{0, uint32_t(code.size())},
               CODE_FILTER_X86);
    EXPECT_EQ(Bytes(code.begin() + 1, code.begin() + 6), (Bytes{0xE8, 0x16, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(code.begin() + 8, code.begin() + 13), (Bytes{0xE8, 0x16, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(code.begin() + 13, code.end()), Bytes(original.begin() + 13, original.end()));
}

// In x64 code, RIP-relative operands of MOV, LEA and indirect CALL become
// targets too; x86 code leaves them (its ModRM 05 operands are absolute
// already), and so does an opcode byte that is itself an operand's.
TEST(CodeFilter, X64RipRelativeOperandsBecomeTargets)
{
    const Bytes code = {0x48, 0x8D, 0x05, 0x0B, 0x00, 0x00, 0x00,  // lea rax, [rip+0x0B]: to 0x12
                        0xFF, 0x15, 0x04, 0x00, 0x00, 0x00,        // call [rip+4]: to 0x11
                        0x8B, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF,        // mov ecx, [rip-1]: to 0x12
                        0x90, 0x90, 0x90};
    Bytes x64 = code, x86 = code;
    FilterCode(x64.data(), uint32_t(code.size()), CodeRange{0, uint32_t(code.size())},
               CODE_FILTER_X64);
    FilterCode(x86.data(), uint32_t(code.size()), CodeRange{0, uint32_t(code.size())},
               CODE_FILTER_X86);
    EXPECT_EQ(x86, code);
    const Bytes expected = {0x48, 0x8D, 0x05, 0x12, 0x00, 0x00, 0x00, 0xFF, 0x15, 0x11, 0x00,
                            0x00, 0x00, 0x8B, 0x0D, 0x12, 0x00, 0x00, 0x00, 0x90, 0x90, 0x90};
    EXPECT_EQ(x64, expected);
}

}  // namespace
