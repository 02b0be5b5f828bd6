/*
 * Turns symbol counts into integer costs that a parse can add up, so that pricing a token takes a
 * few table reads. From builds the tables out of one Statistics; Guess makes up counts from the
 * chunk's bytes and sends them through From, for a first pass that has no earlier parse to learn
 * from. One of the two must run before Repeat or NewMatch, as the tables start out unset.
 */
#pragma once
// What each token costs a second-format parse.
#include <stdint.h>
#include <string.h>

#include "builder/compress/solid_tokens.h"

namespace solid_coding {

// What a token costs in a parse, in sixteenths of a bit, from the
// statistics of the parse before (or first guesses).
struct Prices {
    uint32_t kind[SOLID_STATES][SOLID_KIND_SYMBOLS];
    uint32_t literal[SOLID_STATES][256];  // kind and low nibble, of the byte as coded
    // Length values the parse tries one by one; longer ones are priced as
    // they come.
    static const uint32_t kTabled = 512;
    uint32_t value[SOLID_LENGTH_CONTEXTS][kTabled];
    uint32_t shortValue[SOLID_LENGTH_CONTEXTS][SOLID_LENGTH_SYMBOLS];
    uint32_t longValue[SOLID_LENGTH_CONTEXTS][SOLID_LONG_LENGTH_SYMBOLS];
    uint32_t distance[SOLID_DISTANCE_CONTEXTS][SOLID_DISTANCE_SLOTS];  // slot and extra bits

    // The price is the base-2 logarithm of one over the symbol's share, rounded down. The added
    // 0.25 keeps an unseen symbol's price finite: counts 3, 1, 0, 0 make a total of 5 and cost
    // about 0.62, 2, 4.32 and 4.32 bits.
    template <uint32_t N> static void Share(const uint32_t (&counts)[N], uint32_t (&price)[N])
    {
        double total = 0;
        for (uint32_t c : counts)
            total += c + 0.25;
        for (uint32_t s = 0; s < N; ++s)
            price[s] = (uint32_t)(__builtin_log2(total / (counts[s] + 0.25)) * kBit);
    }

    void From(const Statistics& st)
    {
        uint32_t low[2][SOLID_NIBBLE_SYMBOLS][SOLID_NIBBLE_SYMBOLS];
        for (uint32_t d = 0; d < 2; ++d)
            for (uint32_t h = 0; h < SOLID_NIBBLE_SYMBOLS; ++h)
                Share(st.literalLow[d][h], low[d][h]);
        for (uint32_t k = 0; k < SOLID_STATES; ++k) {
            Share(st.kind[k], kind[k]);
            // Literals right after a match are coded as a difference, so they have low-nibble
            // counts of their own; the other states share one table.
            uint32_t d = k == SOLID_STATE_MATCH;
            // The high nibble is itself a kind symbol: 0x41 costs kind 4 plus low nibble 1 under
            // high nibble 4, with no further kind price to add.
            for (uint32_t b = 0; b < 256; ++b)
                literal[k][b] = kind[k][b >> 4] + low[d][b >> 4][b & 15];
        }
        for (uint32_t c = 0; c < SOLID_LENGTH_CONTEXTS; ++c) {
            Share(st.length[c], shortValue[c]);
            Share(st.longLength[c], longValue[c]);
            // ValuePrice reads the two tables just filled, so this has to come after them.
            for (uint32_t v = 0; v < kTabled; ++v)
                value[c][v] = ValuePrice(c, v);
        }
        for (uint32_t c = 0; c < SOLID_DISTANCE_CONTEXTS; ++c) {
            Share(st.distance[c], distance[c]);
            for (uint32_t s = 0; s < SOLID_DISTANCE_SLOTS; ++s)
                distance[c][s] += SolidDistanceExtraBits(s) * kBit;
        }
    }

    void Guess(const uint8_t* data, uint32_t n)
    {
        // Literals by their share of the chunk, the rest by plain guesses.
        Statistics st;
        memset(&st, 0, sizeof st);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t k = 0; k < SOLID_STATES; ++k) {
                st.kind[k][data[i] >> 4] += 2;
                if (k < 2)
                    ++st.literalLow[k][data[i] >> 4][data[i] & 15];
            }
        // The added one keeps the guess above zero for short chunks. For 6400 bytes it is 101,
        // against 12800 literal counts in each state and 404 for a new match.
        uint32_t some = n / 64 + 1;
        for (uint32_t k = 0; k < SOLID_STATES; ++k) {
            st.kind[k][SOLID_KIND_SHORT_REPEAT] = some;
            for (uint32_t l = 0; l < SOLID_REPEAT0_LENGTHS; ++l)
                st.kind[k][SOLID_KIND_REPEAT0 + l] = some;
            for (uint32_t r = 0; r < SOLID_REPEATS; ++r)
                st.kind[k][SOLID_KIND_REPEAT + r] = some;
            st.kind[k][SOLID_KIND_MATCH] = 4 * some;
        }
        for (uint32_t c = 0; c < SOLID_LENGTH_CONTEXTS; ++c) {
            for (uint32_t v = 0; v < SOLID_LENGTH_SYMBOLS; ++v)
                st.length[c][v] = SOLID_LENGTH_SYMBOLS - v;
            for (uint32_t k = 0; k < SOLID_LONG_LENGTH_SYMBOLS; ++k)
                st.longLength[c][k] = SOLID_LONG_LENGTH_SYMBOLS - k;
        }
        // Equal counts leave distances to differ only by the extra bits that From adds.
        for (uint32_t c = 0; c < SOLID_DISTANCE_CONTEXTS; ++c)
            for (uint32_t s = 0; s < SOLID_DISTANCE_SLOTS; ++s)
                st.distance[c][s] = 1;
        From(st);
    }

    uint32_t ValuePrice(uint32_t context, uint32_t v) const
    {
        if (v < SOLID_SHORT_VALUES)
            return shortValue[context][v];
        uint32_t k = LongBucket(v);
        // A long value pays for the escape symbol, for its bucket and for k further bits at full
        // price.
        return shortValue[context][SOLID_SHORT_VALUES] + longValue[context][k] + k * kBit;
    }
    uint32_t Value(uint32_t context, uint32_t v) const
    {
        return v < kTabled ? value[context][v] : ValuePrice(context, v);
    }
    // A match of repeat distance r from a state's kind prices.
    uint32_t Repeat(const uint32_t* kinds, uint32_t r, uint32_t length) const
    {
        if (r > 0)
            return kinds[SOLID_KIND_REPEAT + r] + Value(1, length - SOLID_MIN_MATCH);
        // Short matches at repeat 0 have a kind symbol for each length and so pay for no length
        // value. The length must be at least SOLID_MIN_MATCH, or the subtraction wraps.
        if (length < SOLID_LONG_REPEAT0)
            return kinds[SOLID_KIND_REPEAT0 + length - SOLID_MIN_MATCH];
        return kinds[SOLID_KIND_REPEAT0_LONG] + Value(0, length - SOLID_LONG_REPEAT0);
    }
    uint32_t NewMatch(const uint32_t* kinds, uint32_t length, uint32_t d) const
    {
        return kinds[SOLID_KIND_MATCH] + Value(2, length - SOLID_MIN_MATCH) +
               distance[SolidDistanceContext(length)][DistanceSlot(d)];
    }
};

}  // namespace solid_coding
