#pragma once
#include <stdint.h>
#include <string.h>

#include "package/block_layout.h"

// What the match finder and the fast parse share: positions of the window
// kept in cyclic slots, and the hash of a position's first four bytes.

// No position: an empty slot or the end of a chain.
const uint32_t kNil = 0xFFFFFFFFu;
// One slot per window position; a match reaches BLOCK_MAX_DISTANCE back, so
// the slots of the positions still in the window never collide.
const uint32_t kWindowMask = BLOCK_MAX_DISTANCE;
static_assert((kWindowMask & (kWindowMask + 1)) == 0, "the window is a power of two");

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// The first BLOCK_MIN_MATCH bytes at p hashed to `hashBits` bits.
static_assert(BLOCK_MIN_MATCH == 4, "Hash4 hashes a minimal match");
inline uint32_t Hash4(const uint8_t* p, unsigned hashBits)
{
    return (Load32(p) * 2654435761u) >> (32 - hashBits);
}
