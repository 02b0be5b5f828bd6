#pragma once
#include <stdint.h>

// The compressed block format's field widths and limits: one set of names
// for the decoder (UnpackBlock) and the builder's encoder.

// Blocks of at most this many bytes are stored plain even when flagged compressed.
const uint32_t BLOCK_PLAIN_LIMIT = 32;
// The presence set: one bit per byte value, at the start of a coded block.
const uint32_t BLOCK_PRESENCE_BYTES = 32;
const uint32_t BLOCK_PRESENCE_BITS = 8 * BLOCK_PRESENCE_BYTES;

// Every item starts with a flag: 1 for a literal run (or the end item), 0 for a match.
const uint32_t BLOCK_FLAG_BITS = 1;
// A literal run: its length, then that many symbols; length 0 is the end item.
const uint32_t BLOCK_RUN_BITS = 6;
const uint32_t BLOCK_MAX_RUN = (1u << BLOCK_RUN_BITS) - 1;
const uint32_t BLOCK_RUN_HEADER_BITS = BLOCK_FLAG_BITS + BLOCK_RUN_BITS;
// A match: its length less BLOCK_MIN_MATCH, then its distance back.
const uint32_t BLOCK_LENGTH_BITS = 4;
const uint32_t BLOCK_DISTANCE_BITS = 15;
const uint32_t BLOCK_MIN_MATCH = 4;
const uint32_t BLOCK_MAX_MATCH = BLOCK_MIN_MATCH + (1u << BLOCK_LENGTH_BITS) - 1;
const uint32_t BLOCK_MAX_DISTANCE = (1u << BLOCK_DISTANCE_BITS) - 1;
const uint32_t BLOCK_MATCH_ITEM_BITS = BLOCK_FLAG_BITS + BLOCK_LENGTH_BITS + BLOCK_DISTANCE_BITS;

// Width of one literal symbol: the bit length of the alphabet size itself
// (so 4 values take 3 bits and all 256 take 9).
inline uint32_t BlockSymbolWidth(uint32_t alphabetSize)
{
    uint32_t width = 0;
    while (alphabetSize >> width)
        ++width;
    return width;
}
