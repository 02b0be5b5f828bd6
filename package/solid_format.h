#pragma once
#include <stdint.h>

// The second block format ("solid" blocks): one set of names for the
// installer's decoder (UnpackSolidBlock), the builder's encoder and the tests.
// docs/package-format.md describes the whole format.
//
// A solid block starts with 32 zero bytes: an empty presence set. The first
// bit after it is 0, a match, and a match before any output is something
// the first format always refuses; so no block the first format accepts can
// start like this, and an older installer refuses the package instead of
// misreading it.
const uint32_t SOLID_ZERO_BYTES = 32;
// Then the tag "tEv2" (its first byte, 0x74, has bit 0 clear: the match flag).
const uint8_t SOLID_TAG[4] = {0x74, 0x45, 0x76, 0x32};
const uint32_t SOLID_VERSION = 1;
// Zero bytes, tag, version byte, then the expanded size (4 bytes).
const uint32_t SOLID_HEADER_BYTES = SOLID_ZERO_BYTES + 4 + 1 + 4;

// Chunks follow the header: a kind byte, the bytes the chunk produces and
// the stored bytes of its payload (4 bytes each), then the payload.
const uint32_t SOLID_CHUNK_HEAD_BYTES = 9;
const uint8_t SOLID_CHUNK_RAW = 0;
const uint8_t SOLID_CHUNK_CODED = 1;
// A chunk produces at most this many bytes and stores at most as many, so
// the installer descrambles one chunk's payload at a time into a buffer of
// this fixed size.
const uint32_t SOLID_CHUNK_LIMIT = 1u << 20;

// Huffman codes: at most 12 bits, so one 4096-entry table decodes a symbol.
const uint32_t SOLID_CODE_BITS = 12;
// Code lengths are sent as 4-bit values: 0 (unused) to 12, or this escape
// followed by 6 bits: a run of 1 to 64 unused symbols.
const uint32_t SOLID_LENGTH_ZERO_RUN = 15;
const uint32_t SOLID_ZERO_RUN_BITS = 6;

// Match lengths: slots 0..15 are lengths 2..17; then two slots for each
// number of extra bits from 1 to 11.
const uint32_t SOLID_MIN_MATCH = 2;
const uint32_t SOLID_DIRECT_LENGTHS = 16;
const uint32_t SOLID_LENGTH_SLOTS = SOLID_DIRECT_LENGTHS + 2 * 11;
const uint32_t SOLID_MAX_MATCH = 18 + 2 * ((1u << 12) - 2) - 1;  // 8205
// The main alphabet: 256 literals, then the length slots of a match.
const uint32_t SOLID_MAIN_SYMBOLS = 256 + SOLID_LENGTH_SLOTS;
// The distance alphabet: the four repeat distances, then 64 distance slots.
const uint32_t SOLID_REPEATS = 4;
const uint32_t SOLID_DISTANCE_SLOTS = 64;
const uint32_t SOLID_DISTANCE_SYMBOLS = SOLID_REPEATS + SOLID_DISTANCE_SLOTS;

inline uint32_t SolidLengthExtraBits(uint32_t slot)
{
    return slot < SOLID_DIRECT_LENGTHS ? 0 : (slot - SOLID_DIRECT_LENGTHS) / 2 + 1;
}
// The shortest length of each slot.
inline uint32_t SolidLengthBase(uint32_t slot)
{
    uint32_t base = SOLID_MIN_MATCH;
    for (uint32_t s = 0; s < slot; ++s)
        base += 1u << SolidLengthExtraBits(s);
    return base;
}
// Distance slots code d - 1: slots 0..3 are 0..3 themselves; above, slot
// 2n + b covers the values whose top bit is bit n and next bit b, with n - 1
// extra bits.
inline uint32_t SolidDistanceExtraBits(uint32_t slot)
{
    return slot < 4 ? 0 : slot / 2 - 1;
}
inline uint32_t SolidDistanceBase(uint32_t slot)
{
    return slot < 4 ? slot : (2u | (slot & 1u)) << (slot / 2 - 1);
}
// The repeat distances a chunk starts with.
const uint32_t SOLID_INITIAL_REPEATS[SOLID_REPEATS] = {1, 2, 3, 4};
