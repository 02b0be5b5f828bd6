#pragma once
#include <stdint.h>

// Process-wide keystream generator. Scrambling and descrambling are the same
// XOR, so the builder uses these too.
void SeedKeystream(uint32_t seed);
uint32_t NextKeystream();

struct KeystreamTable {
    uint32_t words[4096];

    void Build(uint32_t seed);
    uint32_t WordFor(uint32_t w) const { return words[(w * w) & 4095u]; }
    // Descrambles (or scrambles) length bytes in place; the first byte has
    // absolute package offset `offset`.
    void Apply(uint8_t* buffer, uint32_t length, uint32_t offset) const;
};
