#include "package/code_filter.h"

#include "package/little_endian.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The x64 opcodes whose RIP-relative operand the filter takes: MOV to and
// from memory, LEA, and the FF group (indirect CALL and JMP, as imports are
// called).
inline bool TakesRipOperand(uint8_t opcode)
{
    return opcode == 0x89 || opcode == 0x8B || opcode == 0x8D || opcode == 0xFF;
}

// The bits of a target inside a node of `size` bytes: the bit length of
// the size, at most 31 (then every operand qualifies).
inline uint32_t TargetBits(uint32_t size)
{
    uint32_t bits = 0;
    while (bits < 31 && (size >> bits))
        ++bits;
    return bits;
}

// An operand within 2^bits of zero (as a signed number) maps to another
// such one: `position` added (toTarget) or taken away, modulo 2^(bits + 1),
// and sign-extended from bit `bits`. Any other stays as it is.
template <bool toTarget> inline void MapOperand(uint8_t* operand, uint32_t position, uint32_t bits)
{
    const uint32_t value = LittleEndian32(operand);
    const uint32_t half = 1u << bits;
    const uint32_t mask = bits < 31 ? 2 * half - 1 : 0xFFFFFFFFu;
    if (bits < 31 && value + half > mask)
        return;
    uint32_t mapped = (toTarget ? value + position : value - position) & mask;
    if (mapped & half)
        mapped |= ~mask;
    for (int b = 0; b < 4; ++b)
        operand[b] = uint8_t(mapped >> (8 * b));
}

// The first place from `i` whose byte may begin an operand's choice (E8 or,
// in x64 code, a RIP-relative ModRM byte), sixteen bytes at a time
// while sixteen are left before `end`; from there on, `i` itself.
inline uint32_t NextCandidate(const uint8_t* code, uint32_t i, uint32_t end, bool x64)
{
#if defined(__SSE2__)
    const __m128i call = _mm_set1_epi8((char)0xE8);
    const __m128i modRm = _mm_set1_epi8((char)0xC7), rip = _mm_set1_epi8(0x05);
    for (; i < end && end - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128((const __m128i*)(code + i));
        __m128i hit = _mm_cmpeq_epi8(bytes, call);
        if (x64)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_and_si128(bytes, modRm), rip));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + (uint32_t)__builtin_ctz((unsigned)mask);
    }
#else
    (void)code, (void)end, (void)x64;
#endif
    return i;
}

// Filters (toTarget) or unfilters the range of a node of `size` bytes. An operand follows
// every E8 byte (CALL) and, in x64 code, every ModRM byte that says
// RIP-relative (mod 00, r/m 101) after an opcode that TakesRipOperand;
// once an operand is taken, the scan goes on after it. Each choice rests on
// bytes that no operand taken before or after covers (the opcode before a
// ModRM byte must lie past the last operand taken), so both directions see
// them alike and pass the same places.
template <bool toTarget>
void Transform(uint8_t* node, uint32_t size, const CodeRange& range, bool x64)
{
    if (range.length < 5)
        return;
    const uint32_t bits = TargetBits(size);
    uint8_t* code = node + range.start;
    const uint32_t last = range.length - 5;
    uint32_t settled = 0;  // the end of the last operand taken
    for (uint32_t i = 0; i <= last;) {
        const uint8_t byte = code[i];
        const bool operand = byte == 0xE8 || (x64 && (byte & 0xC7) == 0x05 && i > settled &&
                                              TakesRipOperand(code[i - 1]));
        if (!operand) {
            i = NextCandidate(code, i + 1, range.length, x64);
            continue;
        }
        MapOperand<toTarget>(code + i + 1, range.start + i + 5, bits);
        i += 5;
        settled = i;
    }
}

}  // namespace

void FilterCode(uint8_t* node, uint32_t size, const CodeRange& range, uint8_t filter)
{
    Transform<true>(node, size, range, filter == CODE_FILTER_X64);
}

void UnfilterCode(uint8_t* node, uint32_t size, const CodeRange& range, uint8_t filter)
{
    CodeScan scan;
    UnfilterCodePiece(node, 0, size, size, &range, 1, filter, scan);
}

uint32_t UnfilterCodePiece(uint8_t* piece, uint32_t from, uint32_t to, uint32_t size,
                           const CodeRange* ranges, uint32_t count, uint8_t filter,
                           CodeScan& scan)
{
    const bool x64 = filter == CODE_FILTER_X64;
    const uint32_t bits = TargetBits(size);
    for (; scan.range < count; ++scan.range, scan.next = scan.settled = 0) {
        const CodeRange& range = ranges[scan.range];
        if (range.length < 5)
            continue;
        if (to <= range.start)
            return to;
        // The piece from the range's byte `skipped` on; `available` of the
        // range's bytes have come so far.
        const uint32_t skipped = from > range.start ? from - range.start : 0;
        uint8_t* code = piece + (range.start > from ? range.start - from : 0);
        const uint32_t available =
            to - range.start < range.length ? to - range.start : range.length;
        const uint32_t last = range.length - 5;
        uint32_t i = scan.next, settled = scan.settled;
        while (i <= last && i < available) {
            const uint8_t byte = code[i - skipped];
            const uint8_t opcode = i > skipped ? code[i - 1 - skipped] : scan.before;
            const bool operand = byte == 0xE8 || (x64 && (byte & 0xC7) == 0x05 && i > settled &&
                                                  TakesRipOperand(opcode));
            if (!operand) {
                i = skipped + NextCandidate(code, i + 1 - skipped, available - skipped, x64);
                continue;
            }
            if (i + 5 > available)
                break;  // its operand has not all come
            MapOperand<false>(code + i + 1 - skipped, range.start + i + 5, bits);
            i += 5;
            settled = i;
        }
        if (i <= last) {
            if (i > skipped)
                scan.before = code[i - 1 - skipped];
            scan.next = i;
            scan.settled = settled;
            return range.start + i;
        }
    }
    return to;
}
