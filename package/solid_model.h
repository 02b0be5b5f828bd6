#pragma once
// The adaptive models of a coded chunk of the second block format, shared by
// the installer's decoder and the builder's encoder, which must update them
// identically. docs/package-format.md gives the rules in full.
#include <stdint.h>

#include "package/solid_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define TEVO_SOLID_SSE2 1
#endif

// Without SSE2 (the 32-bit installer) one copy of the work serves every
// model size, to keep the program small.
inline uint32_t SolidFindScalar(const uint16_t* start, uint32_t slot)
{
    uint32_t s = 0;
    while (start[s + 1] <= slot)
        ++s;
    return s;
}
inline void SolidUpdateScalar(uint16_t* start, uint32_t n, uint32_t s)
{
    const uint32_t floor = SOLID_FLOORS / n;
    for (uint32_t i = 1; i < n; ++i) {
        int32_t target = (int32_t)(i * floor) + (i > s ? SOLID_PROBABILITY_SCALE - SOLID_FLOORS : 0);
        start[i] = (uint16_t)(start[i] + ((target - start[i]) >> SOLID_ADAPT_SHIFT));
    }
}

// A distribution over N symbols, kept as the start of each symbol's share of
// SOLID_PROBABILITY_SCALE (start[0] is always 0; symbol N - 1 ends at the
// scale). After each symbol, every start moves 1/2^SOLID_ADAPT_SHIFT of the
// way towards a target that gives the symbol just seen the whole scale but
// `Floor` for every symbol, so no symbol's share ever falls below Floor.
template <uint32_t N> struct CdfModel {
    static const uint32_t kSymbols = N, Floor = SOLID_FLOORS / N;
    // start[N] is the scale, the end of the last share.
    alignas(16) uint16_t start[N + 1];

    void Reset()
    {
        for (uint32_t i = 0; i <= N; ++i)
            start[i] = (uint16_t)(i * (SOLID_PROBABILITY_SCALE / N));
    }
    uint32_t Start(uint32_t s) const { return start[s]; }
    uint32_t End(uint32_t s) const { return start[s + 1]; }
    // The symbol whose share holds `slot` (below the scale).
    uint32_t Find(uint32_t slot) const
    {
#if TEVO_SOLID_SSE2
        // Lane 0 starts at 0, never above the slot; the first lane above it
        // is the symbol after the one wanted. The comparisons are packed to
        // one bit a lane so that no branch depends on the slot.
        const __m128i key = _mm_set1_epi16((short)slot);
        const __m128i* lanes = (const __m128i*)start;
        uint64_t above = 0;
        for (uint32_t k = 0; k < N / 16; ++k) {
            __m128i packed = _mm_packs_epi16(_mm_cmpgt_epi16(_mm_load_si128(lanes + 2 * k), key),
                                             _mm_cmpgt_epi16(_mm_load_si128(lanes + 2 * k + 1), key));
            above |= (uint64_t)(uint32_t)_mm_movemask_epi8(packed) << (16 * k);
        }
        return above ? (uint32_t)__builtin_ctzll(above) - 1 : N - 1;
#else
        return SolidFindScalar(start, slot);
#endif
    }
    void Update(uint32_t s)
    {
#if TEVO_SOLID_SSE2
        const int32_t whole = SOLID_PROBABILITY_SCALE - N * Floor;
        const __m128i seen = _mm_set1_epi16((short)s), all = _mm_set1_epi16((short)whole);
        // Each lane's index and its floors, stepped on by 8 lanes at a time
        // (built once, not lane by lane, where the loop is not unrolled).
        __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        __m128i floors = _mm_mullo_epi16(index, _mm_set1_epi16((short)Floor));
        for (uint32_t k = 0; k < N / 8; ++k) {
            __m128i target = _mm_add_epi16(floors, _mm_and_si128(_mm_cmpgt_epi16(index, seen), all));
            __m128i* lane = (__m128i*)start + k;
            __m128i now = _mm_load_si128(lane);
            _mm_store_si128(lane, _mm_add_epi16(now, _mm_srai_epi16(_mm_sub_epi16(target, now),
                                                                    SOLID_ADAPT_SHIFT)));
            index = _mm_add_epi16(index, _mm_set1_epi16(8));
            floors = _mm_add_epi16(floors, _mm_set1_epi16((short)(8 * Floor)));
        }
#else
        SolidUpdateScalar(start, N, s);
#endif
    }
};

// Every model of a coded chunk; each chunk starts from Reset().
struct SolidModels {
    CdfModel<SOLID_KIND_SYMBOLS> kind[SOLID_STATES];
    // Plain or XOR the repeat byte; by the high nibble.
    CdfModel<SOLID_NIBBLE_SYMBOLS> literalLow[2][SOLID_NIBBLE_SYMBOLS];
    CdfModel<SOLID_LENGTH_SYMBOLS> length[SOLID_LENGTH_CONTEXTS];
    CdfModel<SOLID_LONG_LENGTH_SYMBOLS> longLength[SOLID_LENGTH_CONTEXTS];
    CdfModel<SOLID_DISTANCE_SLOTS> distance[SOLID_DISTANCE_CONTEXTS];

    void Reset()
    {
        for (auto& m : kind)
            m.Reset();
        for (auto& models : literalLow)
            for (auto& m : models)
                m.Reset();
        for (uint32_t c = 0; c < SOLID_LENGTH_CONTEXTS; ++c) {
            length[c].Reset();
            longLength[c].Reset();
        }
        for (auto& m : distance)
            m.Reset();
    }
};
