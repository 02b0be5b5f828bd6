#pragma once
// The pieces of the second format's decoder that both readers share: the
// one that expands a block into memory (unpack_solid.h) and the one that
// streams blocks through a window (solid_stream.h).
#include <stdint.h>
#include <string.h>

#include "package/code_filter.h"
#include "package/keystream.h"
#include "package/little_endian.h"
#include "package/package_reader.h"
#include "package/solid_format.h"
#include "package/solid_model.h"
#include "package/unpack_block.h"
#include "package/solid_history.h"

// Whether the n stored bytes (already descrambled) start a second-format block.
bool IsSolidBlock(const uint8_t* stored, uint32_t n);

// The stored bytes, descrambled on the way out when they are scrambled:
// in memory, or read through the package's reader (which may read them in
// pieces from a file) when there is one.
struct StoredBytes {
    const uint8_t* bytes;
    uint32_t n;
    const KeystreamTable* table;
    uint32_t offset;
    const PackageReader* reader = nullptr;

    void Copy(uint8_t* to, uint32_t at, uint32_t length) const
    {
        if (reader)
            reader->CopyStored(offset + at, to, length);
        else
            memcpy(to, bytes + at, length);
        if (table)
            table->Apply(to, length, offset + at);
    }
};


// Two interleaved rANS states over one chunk's payload: each step decodes
// with the first and then swaps them, so that consecutive steps do not wait
// on each other. The payload buffer has SOLID_PAYLOAD_SLACK zero bytes after
// it, so that the refill never checks where it reads; a step reads at most
// 2 bytes, and the caller checks `next` against `end` once per token.
struct RangeInput {
    const uint8_t* next;
    const uint8_t* end;
    uint32_t state, other;

    uint32_t Refill(uint32_t x)
    {
        // Without a branch: whether a state needs refilling is as good as
        // random.
        uint32_t low = x < SOLID_STATE_LOW;
        uint32_t word = (uint32_t)next[0] | (uint32_t)next[1] << 8;
        next += 2 * low;
        return x << (16 * low) | (word & (0u - low));
    }
#if TEVO_SOLID_SSE2
    template <typename Model> uint32_t Decode(Model& model)
    {
        uint32_t x = state, slot = x & (SOLID_PROBABILITY_SCALE - 1);
        uint32_t s = model.Find(slot), start = model.Start(s);
        x = (model.End(s) - start) * (x >> SOLID_PROBABILITY_BITS) + slot - start;
        state = other;
        other = Refill(x);
        model.Update(s);
        return s;
    }
#else
    // One copy for every model size, to keep the 32-bit installer small.
    template <typename Model> uint32_t Decode(Model& model)
    {
        return Decode(model.start, Model::kSymbols);
    }
    __attribute__((noinline)) uint32_t Decode(uint16_t* starts, uint32_t n)
    {
        uint32_t x = state, slot = x & (SOLID_PROBABILITY_SCALE - 1);
        uint32_t s = SolidFindScalar(starts, slot), start = starts[s];
        x = (starts[s + 1] - start) * (x >> SOLID_PROBABILITY_BITS) + slot - start;
        state = other;
        other = Refill(x);
        SolidUpdateScalar(starts, n, s);
        return s;
    }
#endif
    // `bits` (1 to SOLID_RAW_BITS) bits with no model.
    uint32_t Raw(uint32_t bits)
    {
        uint32_t x = state, value = x & ((1u << bits) - 1);
        state = other;
        other = Refill(x >> bits);
        return value;
    }
    uint32_t Wide(uint32_t bits)
    {
        uint32_t high = 0;
        if (bits > SOLID_RAW_BITS) {
            high = Raw(bits - SOLID_RAW_BITS) << SOLID_RAW_BITS;
            bits = SOLID_RAW_BITS;
        }
        return high | (bits ? Raw(bits) : 0);
    }
};

const uint32_t SOLID_PAYLOAD_SLACK = 32;

// Every expansion has this many bytes of slack after it, so that a match
// may be copied in whole blocks of 16 bytes, reading and writing up to 15
// bytes past its end.
const uint32_t SOLID_COPY_SLACK = 16;

// Copies a match whose source starts `distance` bytes before its target,
// byte by byte in effect: where they overlap, bytes it has written are read
// again. A run of one byte is a fill. A shorter distance repeats its bytes
// with that period, and so with any multiple of it: once the first bytes
// widen it to a period of at least 16, the rest goes in whole blocks of 16
// bytes, as a longer distance does, at the speed of a copy.
inline void CopyMatch(uint8_t* to, const uint8_t* from, uint32_t length, uint32_t distance)
{
    if (distance == 1) {
        memset(to, *from, length);
        return;
    }
    uint32_t period = distance, i = 0;
    if (distance < 16) {
        period = distance * ((16 + distance - 1) / distance);
        for (; i < period - distance && i < length; ++i)
            to[i] = from[i];
    }
    for (; i < length; i += 16)
        memcpy(to + i, to + i - period, 16);
}

struct ChunkDecoder {
    uint8_t* out;       // the node's expansion
    uint32_t position;  // bytes of it produced
    uint32_t farthest;  // the largest new distance less one: the window's
    const SolidHistory* history;
    uint32_t repeats[SOLID_REPEATS];
    SolidModels models;

    // The node of the history that holds its byte `source`.
    uint32_t NodeOf(uint32_t source) const
    {
        const SolidHistory& h = *history;
        uint32_t lo = 0, hi = h.count - 1;
        while (lo < hi) {
            uint32_t mid = (lo + hi) / 2;
            if (h.end[mid] > source)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    // The history's byte `distance` bytes before the output's start.
    uint8_t HistoryByte(uint32_t distance) const
    {
        const SolidHistory& h = *history;
        uint32_t source = h.total - distance, node = NodeOf(source);
        return h.data[node][source - (node ? h.end[node - 1] : 0)];
    }

    // Copies `length` bytes that start `distance` bytes back, some of them
    // possibly in earlier nodes.
    void CopyFromHistory(uint32_t distance, uint32_t length)
    {
        const SolidHistory& h = *history;
        uint32_t source = h.total - (distance - position);  // offset in the history
        uint32_t lo = NodeOf(source);
        for (uint32_t node = lo; length > 0 && node < h.count; ++node) {
            uint32_t start = node ? h.end[node - 1] : 0;
            uint32_t take = h.end[node] - source;
            if (take > length)
                take = length;
            memcpy(out + position, h.data[node] + (source - start), take);
            position += take;
            length -= take;
            source += take;
        }
        // The rest lies in this node's own output.
        uint8_t* to = out + position;
        const uint8_t* from = out;
        for (uint32_t i = 0; i < length; ++i)
            to[i] = from[i];
        position += length;
    }

    uint32_t LengthValue(RangeInput& in, uint32_t context)
    {
        uint32_t symbol = in.Decode(models.length[context]);
        if (symbol < SOLID_SHORT_VALUES)
            return symbol;
        uint32_t k = in.Decode(models.longLength[context]);
        return SOLID_LONG_VALUE_BASE + (1u << k) + (k ? in.Raw(k) : 0);
    }

    BlockFailure Decode(RangeInput& in, uint32_t chunkEnd)
    {
        uint32_t state = SOLID_STATE_LITERAL;
        while (position < chunkEnd) {
            if (in.next > in.end)
                return BLOCK_WORDS_RUN_OUT;
            uint32_t kind = in.Decode(models.kind[state]);
            if (kind < SOLID_NIBBLE_SYMBOLS) {
                uint32_t delta = state == SOLID_STATE_MATCH;
                uint32_t byte = kind << 4 | in.Decode(models.literalLow[delta][kind]);
                if (delta)
                    byte ^= repeats[0] <= position ? out[position - repeats[0]]
                                                   : HistoryByte(repeats[0] - position);
                out[position++] = (uint8_t)byte;
                state = delta ? SOLID_STATE_LITERAL_AFTER_MATCH : SOLID_STATE_LITERAL;
                continue;
            }
            state = SOLID_STATE_MATCH;
            uint32_t length, distance = repeats[0];
            if (kind < SOLID_KIND_REPEAT0_LONG) {
                length = kind == SOLID_KIND_SHORT_REPEAT
                             ? 1
                             : kind - SOLID_KIND_REPEAT0 + SOLID_MIN_MATCH;
            } else if (kind == SOLID_KIND_REPEAT0_LONG) {
                length = SOLID_LONG_REPEAT0 + LengthValue(in, 0);
            } else if (kind < SOLID_KIND_MATCH) {
                uint32_t r = kind - SOLID_KIND_REPEAT;
                length = SOLID_MIN_MATCH + LengthValue(in, 1);
                distance = repeats[r];
                SolidShiftRepeats(repeats, r, distance);
            } else if (kind == SOLID_KIND_MATCH) {
                length = SOLID_MIN_MATCH + LengthValue(in, 2);
                uint32_t slot = in.Decode(models.distance[SolidDistanceContext(length)]);
                uint32_t below = SolidDistanceBase(slot) + in.Wide(SolidDistanceExtraBits(slot));
                // `below` is the distance less one; checked before adding
                // the one, so that it cannot wrap.
                if (below > farthest)
                    return BLOCK_DISTANCE_BEYOND_WINDOW;
                if (below >= position && below - position >= history->total)
                    return BLOCK_DISTANCE_BEFORE_START;
                distance = below + 1;
                SolidShiftRepeats(repeats, SOLID_REPEATS, distance);
            } else {
                return BLOCK_UNKNOWN_TOKEN;
            }
            if (length > chunkEnd - position)
                return BLOCK_MATCH_PAST_CHUNK;
            if (distance > position) {
                if (distance - position > history->total)
                    return BLOCK_DISTANCE_BEFORE_START;
                CopyFromHistory(distance, length);
                continue;
            }
            uint8_t* to = out + position;
            position += length;
            CopyMatch(to, to - distance, length, distance);
        }
        // The encoder starts both states at their lowest value and the
        // words end with the payload: anything else is damage.
        if (in.next != in.end || in.state != SOLID_STATE_LOW || in.other != SOLID_STATE_LOW)
            return BLOCK_STREAM_UNFINISHED;
        return BLOCK_EXPANDS;
    }
};

// What a block's head says beyond its size: the window (before version 4,
// 0: no bound), the code filter and its ranges (none before version 3).
struct CodeFilter {
    uint32_t window;
    uint8_t filter;
    uint32_t count;
    CodeRange ranges[SOLID_MAX_CODE_RANGES];
};

// A chunk's head, read at `at`; `payload` is where its payload starts.
struct ChunkHead {
    uint8_t kind;
    uint32_t produces, length, payload;

    void Read(const StoredBytes& stored, uint32_t at)
    {
        uint8_t bytes[SOLID_CHUNK_HEAD_BYTES];
        stored.Copy(bytes, at, SOLID_CHUNK_HEAD_BYTES);
        kind = bytes[0];
        produces = LittleEndian32(bytes + 1);
        length = LittleEndian32(bytes + 5);
        payload = at + SOLID_CHUNK_HEAD_BYTES;
    }
};

// The block's head: its size, its window, its code filter, and where its
// chunks start.
BlockFailure ReadHead(const StoredBytes& stored, uint32_t* size, CodeFilter& filter,
                      uint32_t* chunksStart);

// The chunks' heads, before the output is allocated: they must fill the
// stored bytes exactly and add up to the size. Gives the largest coded payload.
BlockFailure CheckChunkHeads(const StoredBytes& stored, uint32_t at, uint32_t size,
                             uint32_t* largestPayload);

// Decodes one checked chunk at the decoder's position; `payload` holds at
// least the chunk's payload and SOLID_PAYLOAD_SLACK bytes more.
BlockFailure DecodeChunk(const StoredBytes& stored, const ChunkHead& chunk, ChunkDecoder& decoder,
                         uint8_t* payload);
