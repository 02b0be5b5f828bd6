#pragma once
// A plain, slow decoder of second-format blocks, written from the format's
// description alone for the tests: bit by bit, codes found by walking the
// canonical code lengths, history as one byte vector. The installer's
// decoder (UnpackSolidBlock) must give the same bytes, and refuse the same
// blocks.
#include <stdint.h>

#include <vector>

#include "package/solid_format.h"

namespace solid_reference {

struct Bits {
    const std::vector<uint8_t>& bytes;
    size_t begin, end;  // the payload, in bytes
    uint64_t at = 0;    // bit position from `begin`
    bool past = false;  // a bit past `end` was read

    uint32_t Bit()
    {
        size_t byte = begin + at / 8;
        uint32_t bit = 0;
        if (byte < end)
            bit = (bytes[byte] >> (at % 8)) & 1u;
        else
            past = true;
        ++at;
        return bit;
    }
    uint32_t Field(uint32_t width)
    {
        uint32_t value = 0;
        for (uint32_t i = 0; i < width; ++i)
            value |= Bit() << i;
        return value;
    }
};

struct Code {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> ofLength[SOLID_CODE_BITS + 1];  // the symbols of each length, in order

    // Reads one symbol: the canonical code is assigned shortest first, in
    // symbol order within a length; its bits arrive most significant first.
    bool Read(Bits& in, uint32_t& symbol) const
    {
        uint32_t code = 0, first = 0;
        for (uint32_t length = 1; length <= SOLID_CODE_BITS; ++length) {
            code = code << 1 | in.Bit();
            const std::vector<uint32_t>& symbols = ofLength[length];
            if (code - first < symbols.size()) {
                symbol = symbols[code - first];
                return true;
            }
            first = (first + (uint32_t)symbols.size()) << 1;
        }
        return false;
    }
    // Kraft: the lengths must not promise more codes than there are.
    bool Valid()
    {
        // Each list is sized first: the fuzz target builds thousands of
        // codes a second, and growing them step by step would be much of
        // its time.
        uint32_t count[SOLID_CODE_BITS + 1] = {};
        for (uint8_t l : lengths)
            ++count[l];
        for (uint32_t l = 1; l <= SOLID_CODE_BITS; ++l)
            ofLength[l].reserve(count[l]);
        for (uint32_t s = 0; s < lengths.size(); ++s)
            if (lengths[s])
                ofLength[lengths[s]].push_back(s);
        uint64_t sum = 0;
        for (uint8_t l : lengths)
            if (l)
                sum += uint64_t(1) << (SOLID_CODE_BITS - l);
        return sum <= (uint64_t(1) << SOLID_CODE_BITS);
    }
};

inline bool ReadLengths(Bits& in, uint32_t symbols, Code& code)
{
    code.lengths.clear();
    code.lengths.reserve(symbols);
    while (code.lengths.size() < symbols) {
        uint32_t v = in.Field(4);
        if (v == SOLID_LENGTH_ZERO_RUN) {
            uint32_t run = in.Field(SOLID_ZERO_RUN_BITS) + 1;
            if (run > symbols - code.lengths.size())
                return false;
            code.lengths.insert(code.lengths.end(), run, 0);
        } else if (v <= SOLID_CODE_BITS) {
            code.lengths.push_back((uint8_t)v);
        } else {
            return false;
        }
    }
    return code.Valid();
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// Expands `block` after `history` (the earlier second-format nodes' bytes).
// False for a block the format does not allow.
inline bool Expand(const std::vector<uint8_t>& block, const std::vector<uint8_t>& history,
                   std::vector<uint8_t>& out)
{
    out.clear();
    if (block.size() < SOLID_HEADER_BYTES)
        return false;
    for (uint32_t i = 0; i < SOLID_ZERO_BYTES; ++i)
        if (block[i])
            return false;
    for (uint32_t i = 0; i < 4; ++i)
        if (block[SOLID_ZERO_BYTES + i] != SOLID_TAG[i])
            return false;
    if (block[SOLID_ZERO_BYTES + 4] != SOLID_VERSION)
        return false;
    const uint64_t size = Le32(block, SOLID_ZERO_BYTES + 5);
    std::vector<uint8_t> all = history;  // history, then this block's output
    size_t at = SOLID_HEADER_BYTES;
    while (at < block.size()) {
        if (block.size() - at < SOLID_CHUNK_HEAD_BYTES)
            return false;
        uint8_t kind = block[at];
        uint32_t produce = Le32(block, at + 1), stored = Le32(block, at + 5);
        at += SOLID_CHUNK_HEAD_BYTES;
        if (stored > block.size() - at || produce == 0 || produce > SOLID_CHUNK_LIMIT ||
            stored > SOLID_CHUNK_LIMIT)
            return false;
        if (kind == SOLID_CHUNK_RAW) {
            if (stored != produce)
                return false;
            all.insert(all.end(), block.begin() + at, block.begin() + at + stored);
        } else if (kind == SOLID_CHUNK_CODED) {
            if (produce > uint64_t(stored) * 8 * SOLID_MAX_MATCH)
                return false;
            Bits in{block, at, at + stored};
            Code main, distance;
            if (!ReadLengths(in, SOLID_MAIN_SYMBOLS, main) ||
                !ReadLengths(in, SOLID_DISTANCE_SYMBOLS, distance))
                return false;
            uint32_t repeats[SOLID_REPEATS];
            for (uint32_t r = 0; r < SOLID_REPEATS; ++r)
                repeats[r] = SOLID_INITIAL_REPEATS[r];
            const uint64_t chunkEnd = all.size() + produce;
            while (all.size() < chunkEnd && !in.past) {
                uint32_t symbol;
                if (!main.Read(in, symbol))
                    return false;
                if (symbol < 256) {
                    all.push_back((uint8_t)symbol);
                    continue;
                }
                uint32_t slot = symbol - 256;
                uint64_t length = SolidLengthBase(slot) + in.Field(SolidLengthExtraBits(slot));
                uint32_t d;
                if (!distance.Read(in, d))
                    return false;
                uint64_t dist;
                if (d < SOLID_REPEATS) {
                    dist = repeats[d];
                    for (uint32_t k = d; k > 0; --k)
                        repeats[k] = repeats[k - 1];
                } else {
                    uint32_t s = d - SOLID_REPEATS;
                    dist = uint64_t(SolidDistanceBase(s)) + in.Field(SolidDistanceExtraBits(s)) + 1;
                    for (uint32_t k = SOLID_REPEATS - 1; k > 0; --k)
                        repeats[k] = repeats[k - 1];
                }
                repeats[0] = (uint32_t)dist;
                if (dist > all.size() || length > chunkEnd - all.size())
                    return false;
                for (uint64_t i = 0; i < length; ++i)
                    all.push_back(all[all.size() - dist]);
            }
            if (in.past)
                return false;
        } else {
            return false;
        }
        at += stored;
    }
    if (all.size() - history.size() != size)
        return false;
    out.assign(all.begin() + history.size(), all.end());
    return true;
}

}  // namespace solid_reference
