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
const uint32_t SOLID_VERSION = 2;
// Zero bytes, tag, version byte, then the expanded size (4 bytes).
const uint32_t SOLID_HEADER_BYTES = SOLID_ZERO_BYTES + 4 + 1 + 4;
// A version-3 block codes machine code through the code filter: its head goes on
// with the code filter (1 byte, CODE_FILTER_X86 or _X64 of
// package/code_filter.h), the number of code
// ranges (1 byte, 1 to SOLID_MAX_CODE_RANGES), then each range's start and
// length (4 bytes each): in order, none overlapping the next, all inside
// the expanded size. The chunks code the filtered bytes, and those are what
// later blocks copy from; the node's data is the expansion unfiltered.
const uint32_t SOLID_VERSION_FILTERED = 3;
const uint32_t SOLID_FILTER_HEAD_BYTES = 2;
const uint32_t SOLID_CODE_RANGE_BYTES = 8;
// A program has at most 96 sections.
const uint32_t SOLID_MAX_CODE_RANGES = 96;
// A windowed block, version 4, bounds how far back its matches reach, so
// that its encoder and a decoder that streams need memory of the window's
// size, not of the package's. Its head goes on with the window, as a power
// of two (1 byte, SOLID_MIN_WINDOW_BITS to SOLID_MAX_WINDOW_BITS), and the
// code filter (1 byte: SOLID_NO_FILTER, or CODE_FILTER_X86 or _X64 followed
// by the count of code ranges and the ranges, as in version 3). No new
// distance may be larger than the window.
const uint32_t SOLID_VERSION_WINDOWED = 4;
const uint32_t SOLID_WINDOW_HEAD_BYTES = 2;
const uint8_t SOLID_NO_FILTER = 0;
const uint32_t SOLID_MIN_WINDOW_BITS = 16;
const uint32_t SOLID_MAX_WINDOW_BITS = 28;

// Chunks follow the header: a kind byte, the bytes the chunk produces and
// the stored bytes of its payload (4 bytes each), then the payload.
const uint32_t SOLID_CHUNK_HEAD_BYTES = 9;
const uint8_t SOLID_CHUNK_RAW = 0;
const uint8_t SOLID_CHUNK_CODED = 1;
// A chunk produces at most this many bytes and stores at most as many, so
// the installer descrambles one chunk's payload at a time into a buffer of
// this fixed size.
const uint32_t SOLID_CHUNK_LIMIT = 1u << 20;

// Coded chunks are range coded (rANS) with adaptive models: probabilities
// are shares of 2^15, and each of the two interleaved coder states stays at
// or above 2^16 between steps, refilled 16 bits at a time.
const uint32_t SOLID_PROBABILITY_BITS = 15;
const uint32_t SOLID_PROBABILITY_SCALE = 1u << SOLID_PROBABILITY_BITS;
const uint32_t SOLID_ADAPT_SHIFT = 6;
// Every model keeps a floor for each of its N symbols, 1280 / N, so that no
// symbol becomes too improbable to code.
const uint32_t SOLID_FLOORS = 1280;
const uint32_t SOLID_STATE_LOW = 1u << 16;
// A payload starts with the two states (4 bytes each); 16-bit words follow.
const uint32_t SOLID_STATE_BYTES = 8;
// The most raw bits one step of the coder takes.
const uint32_t SOLID_RAW_BITS = 16;

// Each token of the text starts with a kind symbol (of 32), in a model
// chosen by the state, what the tokens before it were. A literal's kind is
// its high nibble; its low nibble follows in a model chosen by that nibble.
// Right after a match, a literal is coded XOR the byte at repeat distance 0.
const uint32_t SOLID_KIND_SHORT_REPEAT = 16;  // one byte at repeat distance 0
const uint32_t SOLID_KIND_REPEAT0 = 17;       // 17..24: repeat distance 0, lengths 2..9
const uint32_t SOLID_REPEAT0_LENGTHS = 8;
const uint32_t SOLID_KIND_REPEAT0_LONG = 25;  // repeat distance 0, length 10 + a length value
const uint32_t SOLID_KIND_REPEAT = 25;        // 26..28: repeat distance 1..3, length 2 + a value
const uint32_t SOLID_KIND_MATCH = 29;         // length 2 + a value, then a new distance
const uint32_t SOLID_KIND_SYMBOLS = 32;       // 30 and 31 are never coded
// A nibble: the literal kinds 0..15, and the symbols of a low-nibble model.
const uint32_t SOLID_NIBBLE_SYMBOLS = 16;
// After a literal (or at the chunk's start), after any match, after a
// literal that followed a match.
const uint32_t SOLID_STATE_LITERAL = 0;
const uint32_t SOLID_STATE_MATCH = 1;
const uint32_t SOLID_STATE_LITERAL_AFTER_MATCH = 2;
const uint32_t SOLID_STATES = 3;

// A length value: symbols 0..14 of a length model are the values 0..14;
// symbol 15 is a long value, 14 + 2^k + k raw bits, with k (0..15) from the
// long-length model. The length models: repeat distance 0 from length 10,
// the other repeat distances, new distances.
const uint32_t SOLID_MIN_MATCH = 2;
const uint32_t SOLID_LONG_REPEAT0 = SOLID_MIN_MATCH + SOLID_REPEAT0_LENGTHS;  // 10
const uint32_t SOLID_SHORT_VALUES = 15;
const uint32_t SOLID_LENGTH_SYMBOLS = SOLID_SHORT_VALUES + 1;  // the last: a long value
const uint32_t SOLID_LONG_LENGTH_SYMBOLS = 16;                 // k
// A long value is this, 2^k and k raw bits: 15 and up.
const uint32_t SOLID_LONG_VALUE_BASE = SOLID_SHORT_VALUES - 1;
const uint32_t SOLID_LENGTH_CONTEXTS = 3;
// The longest match the encoder makes (the format allows longer ones).
const uint32_t SOLID_MAX_MATCH = SOLID_MIN_MATCH + SOLID_LONG_VALUE_BASE +
                                 (1u << (SOLID_LONG_LENGTH_SYMBOLS - 1)) +
                                 (1u << (SOLID_LONG_LENGTH_SYMBOLS - 1)) - 1;
// The distance model is chosen by the match length: 2, 3, 4, 5 or more.
const uint32_t SOLID_DISTANCE_CONTEXTS = 4;
const uint32_t SOLID_REPEATS = 4;
const uint32_t SOLID_DISTANCE_SLOTS = 64;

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
// The distance model of a new distance, by the match's length.
inline uint32_t SolidDistanceContext(uint32_t length)
{
    return length - SOLID_MIN_MATCH < SOLID_DISTANCE_CONTEXTS - 1 ? length - SOLID_MIN_MATCH
                                                                  : SOLID_DISTANCE_CONTEXTS - 1;
}
// The repeat distances a chunk starts with.
const uint32_t SOLID_INITIAL_REPEATS[SOLID_REPEATS] = {1, 2, 3, 4};
// After a match of two bytes or more: its distance goes to the front, and
// the repeat distances before its own place (`repeat`, 0 to 3; a new
// distance has none, SOLID_REPEATS) move back one, the last one dropping
// out. The one-byte token leaves them as they are.
inline void SolidShiftRepeats(uint32_t* repeats, uint32_t repeat, uint32_t distance)
{
    for (uint32_t r = repeat < SOLID_REPEATS ? repeat : SOLID_REPEATS - 1; r > 0; --r)
        repeats[r] = repeats[r - 1];
    repeats[0] = distance;
}
