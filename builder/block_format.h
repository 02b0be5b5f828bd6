#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

// Limits and item costs of the compressed block format, as the encoder sees them.
const unsigned kMinMatch = 4;
const unsigned kMaxMatch = 19;
const uint32_t kMaxDistance = 32767;
const unsigned kMaxRun = 63;
const unsigned kMatchBits = 1 + 4 + 15;
const unsigned kRunHeaderBits = 1 + 6;
const unsigned kEndBits = 1 + 6;
const unsigned kPresenceBits = 256;

// One step of a parse: a stretch of `length` literals when `distance` is 0,
// otherwise a match of `length` bytes copied from `distance` bytes back.
struct ParseStep {
    uint32_t length;
    uint16_t distance;
};

// Bit length of the alphabet size: the width of one literal symbol.
inline unsigned SymbolWidth(unsigned alphabetSize) {
    unsigned w = 0;
    while (alphabetSize >> w) ++w;
    return w;
}
