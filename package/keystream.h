#pragma once
#include <stdint.h>

// The process-wide keystream generator (docs/package-format.md, "The
// keystream"). KeystreamTable::Build runs it; scrambling and descrambling are
// the same XOR, so the builder scrambles through a KeystreamTable too.
void SeedKeystream(uint32_t seed);
uint32_t NextKeystream();

// The key word of byte offset j depends on (j / 4)^2 mod 4096, which repeats
// every 2048 words: the whole keystream is one period of 8192 bytes.
const uint32_t KEYSTREAM_PERIOD_WORDS = 2048;

struct KeystreamTable {
    uint32_t words[4096];
    // WordFor(w) for w = 0 .. 2047, filled by Build: one period of the key
    // bytes in offset order, so Apply is a plain streaming XOR. The first two
    // words follow again at the end, so that the eight key bytes of any
    // offset can be loaded at once (KeyBytesAt).
    uint32_t period[KEYSTREAM_PERIOD_WORDS + 2];

    void Build(uint32_t seed);
    uint32_t WordFor(uint32_t w) const { return words[(w * w) & 4095u]; }
    // Descrambles (or scrambles) length bytes in place; the first byte has
    // absolute package offset `offset`.
    void Apply(uint8_t* buffer, uint32_t length, uint32_t offset) const;
    // The key bytes of offsets offset .. offset + 7 (offset % 8192 taken by the caller).
    const uint8_t* KeyBytesAt(uint32_t offsetInPeriod) const
    {
        return (const uint8_t*)period + offsetInPeriod;
    }
};
