#include "package/code_filter.h"

#include "package/little_endian.h"

namespace {

const uint32_t OPERAND_MASK = (1u << 25) - 1;
const uint32_t OPERAND_SIGN = 1u << 24;

// Filters (toTarget) or unfilters the range of `node`. Every E8 or E9 byte
// whose four following bytes lie in the range starts an instruction, and
// the scan goes on after its operand: that choice rests on the opcode byte
// alone, which neither direction changes, so both scans pass the same
// places. An operand whose top byte is 00 or FF maps to another such one
// (its 25 low bits, with the position added or taken away, sign-extended);
// any other stays as it is.
template <bool toTarget>
void Transform(uint8_t* node, const CodeRange& range)
{
    if (range.length < 5)
        return;
    uint8_t* code = node + range.start;
    const uint32_t last = range.length - 5;
    for (uint32_t i = 0; i <= last;) {
        if ((code[i] & 0xFE) != 0xE8) {
            ++i;
            continue;
        }
        uint8_t* operand = code + i + 1;
        if (operand[3] == 0x00 || operand[3] == 0xFF) {
            const uint32_t after = range.start + i + 5;
            uint32_t value = LittleEndian32(operand);
            value = (toTarget ? value + after : value - after) & OPERAND_MASK;
            if (value & OPERAND_SIGN)
                value |= ~OPERAND_MASK;
            for (int b = 0; b < 4; ++b)
                operand[b] = uint8_t(value >> (8 * b));
        }
        i += 5;
    }
}

}  // namespace

void FilterBranches(uint8_t* bytes, const CodeRange& range)
{
    Transform<true>(bytes, range);
}

void UnfilterBranches(uint8_t* bytes, const CodeRange& range)
{
    Transform<false>(bytes, range);
}
