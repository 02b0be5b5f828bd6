#include "package/keystream.h"

#include <string.h>

// The package format is little-endian and the code below reads whole words
// with memcpy, which matches only on little-endian hosts (x86, the target).
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the package reader assumes a little-endian host"
#endif

static uint32_t g_keystreamState;

void SeedKeystream(uint32_t seed) {
    g_keystreamState = seed;
}

uint32_t NextKeystream() {
    uint32_t s = g_keystreamState;
    g_keystreamState = (s ^ 0x5D21E6F3u) * (s ^ 0x6E0C4A17u) + (s ^ 0x2F95D0C4u);
    return g_keystreamState;
}

void KeystreamTable::Build(uint32_t seed) {
    SeedKeystream(seed);
    for (uint32_t i = 0; i < 4096; ++i) words[i] = NextKeystream();
}

// XORs up to three bytes that share the key word of word index w, starting
// at byte position `first` within that word.
static void ApplyPartialWord(const KeystreamTable& table, uint8_t* buffer, uint32_t count,
                             uint32_t w, uint32_t first) {
    uint32_t key = table.WordFor(w) >> (8 * first);
    for (uint32_t i = 0; i < count; ++i) buffer[i] ^= (uint8_t)(key >> (8 * i));
}

void KeystreamTable::Apply(uint8_t* buffer, uint32_t length, uint32_t offset) const {
    uint32_t w = offset >> 2;
    uint32_t c = offset & 3u;
    if (c != 0 && length > 0) {
        uint32_t h = 4 - c < length ? 4 - c : length;
        ApplyPartialWord(*this, buffer, h, w, c);
        buffer += h;
        length -= h;
        ++w;
    }
    // Sixteen bytes per step: four independent key lookups keep the loads
    // in flight, and the data moves as two 64-bit words.
    while (length >= 16) {
        uint64_t lo, hi;
        memcpy(&lo, buffer, 8);
        memcpy(&hi, buffer + 8, 8);
        lo ^= (uint64_t)WordFor(w) | (uint64_t)WordFor(w + 1) << 32;
        hi ^= (uint64_t)WordFor(w + 2) | (uint64_t)WordFor(w + 3) << 32;
        memcpy(buffer, &lo, 8);
        memcpy(buffer + 8, &hi, 8);
        buffer += 16;
        length -= 16;
        w += 4;
    }
    while (length >= 4) {
        uint32_t v;
        memcpy(&v, buffer, 4);
        v ^= WordFor(w);
        memcpy(buffer, &v, 4);
        buffer += 4;
        length -= 4;
        ++w;
    }
    if (length > 0) ApplyPartialWord(*this, buffer, length, w, 0);
}
