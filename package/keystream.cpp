#include "package/keystream.h"

#include <string.h>

// The package format is little-endian and the code below reads whole words
// with memcpy, which matches only on little-endian hosts (x86, the target).
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the package reader assumes a little-endian host"
#endif

static uint32_t g_keystreamState;

void SeedKeystream(uint32_t seed)
{
    g_keystreamState = seed;
}

uint32_t NextKeystream()
{
    uint32_t s = g_keystreamState;
    g_keystreamState = (s ^ 0x5D21E6F3u) * (s ^ 0x6E0C4A17u) + (s ^ 0x2F95D0C4u);
    return g_keystreamState;
}

void KeystreamTable::Build(uint32_t seed)
{
    SeedKeystream(seed);
    for (uint32_t i = 0; i < 4096; ++i)
        words[i] = NextKeystream();
    for (uint32_t w = 0; w < KEYSTREAM_PERIOD_WORDS; ++w)
        period[w] = WordFor(w);
    period[KEYSTREAM_PERIOD_WORDS] = period[0];
    period[KEYSTREAM_PERIOD_WORDS + 1] = period[1];
}

// Host tools (the builder, tests, benchmarks) pick the widest vector unit at
// load time; the installer itself is built for size and has one plain copy.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define TEVO_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define TEVO_VECTOR_CLONES
#endif

// XORs n bytes with n key bytes, eight at a time; the compiler turns the
// loop into vector code where it can.
TEVO_VECTOR_CLONES static void XorBytes(uint8_t* buffer, const uint8_t* key, uint32_t n)
{
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v, k;
        memcpy(&v, buffer + i, 8);
        memcpy(&k, key + i, 8);
        v ^= k;
        memcpy(buffer + i, &v, 8);
    }
    for (; i < n; ++i)
        buffer[i] ^= key[i];
}

void KeystreamTable::Apply(uint8_t* buffer, uint32_t length, uint32_t offset) const
{
    // On a little-endian host the bytes of `period` are exactly the key
    // bytes of offsets 0 .. 8191, byte j % 4 of each word being the key of
    // offset j. So any start offset and any split work the same way.
    const uint8_t* key = (const uint8_t*)period;
    const uint32_t periodBytes = KEYSTREAM_PERIOD_WORDS * 4;
    uint32_t at = offset % periodBytes;
    while (length > 0) {
        uint32_t n = periodBytes - at < length ? periodBytes - at : length;
        XorBytes(buffer, key + at, n);
        buffer += n;
        length -= n;
        at = 0;
    }
}
