#pragma once
// The tokens of a second-format parse (package/solid_format.h) and the
// symbols they make, in the order the decoder reads them: shared by the
// parse, its prices and the chunk writer.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "package/solid_format.h"

namespace solid_coding {

// Costs are counted in sixteenths of a bit.
const uint32_t kBit = 16;

inline uint32_t DistanceSlot(uint32_t distance)
{
    uint32_t below = distance - 1;
    if (below < 4)
        return below;
    uint32_t top = 31 - (uint32_t)__builtin_clz(below);
    return 2 * top + ((below >> (top - 1)) & 1u);
}

// The long-value bucket k of a length value above the short ones.
inline uint32_t LongBucket(uint32_t value)
{
    return 31 - (uint32_t)__builtin_clz(value - SOLID_LONG_VALUE_BASE);
}

struct Token {
    uint32_t length;    // 1: a literal (distance 0) or a short repeat
    uint32_t distance;  // of a match
    uint32_t repeat;    // 0..3: the repeat distance it uses; 4: a new distance
};

inline bool IsLiteral(const Token& t)
{
    return t.length == 1 && t.distance == 0;
}

struct Match {
    uint32_t length;
    uint32_t distance;
};

// How often each model saw each symbol in a parse.
struct Statistics {
    uint32_t kind[SOLID_STATES][SOLID_KIND_SYMBOLS];
    uint32_t literalLow[2][SOLID_NIBBLE_SYMBOLS][SOLID_NIBBLE_SYMBOLS];
    uint32_t length[SOLID_LENGTH_CONTEXTS][SOLID_LENGTH_SYMBOLS];
    uint32_t longLength[SOLID_LENGTH_CONTEXTS][SOLID_LONG_LENGTH_SYMBOLS];
    uint32_t distance[SOLID_DISTANCE_CONTEXTS][SOLID_DISTANCE_SLOTS];
};

// The symbols of a parse, in the order the decoder reads them, handed to a
// sink that counts them or codes them.
template <typename Sink>
void Steps(const uint8_t* text, uint32_t at, const std::vector<Token>& tokens, Sink& sink)
{
    uint32_t state = SOLID_STATE_LITERAL;
    uint32_t reps[SOLID_REPEATS];
    memcpy(reps, SOLID_INITIAL_REPEATS, sizeof reps);
    auto lengthValue = [&](uint32_t context, uint32_t value) {
        if (value < SOLID_SHORT_VALUES) {
            sink.Length(context, value);
            return;
        }
        uint32_t k = LongBucket(value);
        sink.Length(context, SOLID_SHORT_VALUES);
        sink.LongLength(context, k);
        sink.Raw(value - SOLID_LONG_VALUE_BASE - (1u << k), k);
    };
    for (const Token& t : tokens) {
        if (IsLiteral(t)) {
            uint32_t delta = state == SOLID_STATE_MATCH;
            uint32_t byte = text[at] ^ (delta ? text[at - reps[0]] : 0);
            sink.Kind(state, byte >> 4);
            sink.LiteralLow(delta, byte >> 4, byte & 15);
            state = delta ? SOLID_STATE_LITERAL_AFTER_MATCH : SOLID_STATE_LITERAL;
            at += 1;
            continue;
        }
        if (t.length == 1) {
            sink.Kind(state, SOLID_KIND_SHORT_REPEAT);
        } else if (t.repeat == 0 && t.length < SOLID_LONG_REPEAT0) {
            sink.Kind(state, SOLID_KIND_REPEAT0 + t.length - SOLID_MIN_MATCH);
        } else if (t.repeat == 0) {
            sink.Kind(state, SOLID_KIND_REPEAT0_LONG);
            lengthValue(0, t.length - SOLID_LONG_REPEAT0);
        } else if (t.repeat < SOLID_REPEATS) {
            sink.Kind(state, SOLID_KIND_REPEAT + t.repeat);
            lengthValue(1, t.length - SOLID_MIN_MATCH);
        } else {
            sink.Kind(state, SOLID_KIND_MATCH);
            lengthValue(2, t.length - SOLID_MIN_MATCH);
            uint32_t slot = DistanceSlot(t.distance);
            sink.Distance(SolidDistanceContext(t.length), slot);
            uint32_t extra = t.distance - 1 - SolidDistanceBase(slot);
            uint32_t bits = SolidDistanceExtraBits(slot);
            if (bits > SOLID_RAW_BITS) {
                sink.Raw(extra >> SOLID_RAW_BITS, bits - SOLID_RAW_BITS);
                extra &= (1u << SOLID_RAW_BITS) - 1;
                bits = SOLID_RAW_BITS;
            }
            sink.Raw(extra, bits);
        }
        if (t.length > 1)
            SolidShiftRepeats(reps, t.repeat, t.distance);
        state = SOLID_STATE_MATCH;
        at += t.length;
    }
}

struct CountingSink {
    Statistics& s;
    void Kind(uint32_t state, uint32_t k) { ++s.kind[state][k]; }
    void LiteralLow(uint32_t delta, uint32_t h, uint32_t l) { ++s.literalLow[delta][h][l]; }
    void Length(uint32_t context, uint32_t symbol) { ++s.length[context][symbol]; }
    void LongLength(uint32_t context, uint32_t k) { ++s.longLength[context][k]; }
    void Distance(uint32_t context, uint32_t slot) { ++s.distance[context][slot]; }
    void Raw(uint32_t, uint32_t) {}
};

}  // namespace solid_coding
