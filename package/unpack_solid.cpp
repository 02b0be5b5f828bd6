#include "package/unpack_solid.h"

#include <stdlib.h>
#include <string.h>

#include "package/little_endian.h"
#include "package/package_memory.h"

bool SolidHistory::Add(const uint8_t* bytes, uint32_t size)
{
    if (size > 0xFFFFFFFFu - total)
        return false;
    if (count == capacity) {
        uint32_t grown = capacity ? 2 * capacity : 64;
        const uint8_t** moreData =
            (const uint8_t**)PackageReallocate((void*)data, grown * sizeof(*data));
        if (!moreData)
            return false;
        data = moreData;
        uint32_t* moreEnd = (uint32_t*)PackageReallocate(end, grown * sizeof(*end));
        if (!moreEnd)
            return false;
        end = moreEnd;
        capacity = grown;
    }
    total += size;
    data[count] = bytes;
    end[count] = total;
    ++count;
    return true;
}

void SolidHistory::Reset()
{
    free((void*)data);
    free(end);
    free(chunk);
    data = nullptr;
    end = nullptr;
    chunk = nullptr;
    count = capacity = total = chunkCapacity = 0;
}

bool IsSolidBlock(const uint8_t* stored, uint32_t n)
{
    if (n < SOLID_ZERO_BYTES + sizeof SOLID_TAG)
        return false;
    for (uint32_t i = 0; i < SOLID_ZERO_BYTES; ++i)
        if (stored[i])
            return false;
    return memcmp(stored + SOLID_ZERO_BYTES, SOLID_TAG, sizeof SOLID_TAG) == 0;
}

namespace {

// The stored bytes, descrambled on the way out when they are scrambled.
struct StoredBytes {
    const uint8_t* bytes;
    uint32_t n;
    const KeystreamTable* table;
    uint32_t offset;

    void Copy(uint8_t* to, uint32_t at, uint32_t length) const
    {
        memcpy(to, bytes + at, length);
        if (table)
            table->Apply(to, length, offset + at);
    }
};

// A canonical prefix code read least significant bit first: entry i of the
// table is the symbol whose code is the low bits of i, times 16, plus its
// length; 0 where no code fits (a damaged stream).
struct HuffmanTable {
    uint16_t entry[1u << SOLID_CODE_BITS];
};

struct BitInput {
    const uint8_t* next;
    const uint8_t* end;
    uint64_t bits = 0;
    uint32_t count = 0;    // valid bits in `bits`
    uint32_t phantom = 0;  // zero bytes fed in past the end

    void Refill()
    {
        if (end - next >= 8) {
            uint64_t word;
            memcpy(&word, next, 8);
            bits |= word << count;
            next += (63 - count) >> 3;
            count |= 56;
            return;
        }
        while (count <= 56) {
            if (next < end)
                bits |= uint64_t(*next++) << count;
            else
                ++phantom;
            count += 8;
        }
    }
    uint32_t Take(uint32_t width)
    {
        uint32_t value = uint32_t(bits) & ((1u << width) - 1);
        bits >>= width;
        count -= width;
        return value;
    }
    // True when every bit taken lay inside the payload.
    bool Inside() const { return phantom * 8 <= count; }
};

bool ReadCodeLengths(BitInput& in, uint8_t* lengths, uint32_t symbols)
{
    for (uint32_t s = 0; s < symbols;) {
        in.Refill();
        uint32_t v = in.Take(4);
        if (v == SOLID_LENGTH_ZERO_RUN) {
            uint32_t run = in.Take(SOLID_ZERO_RUN_BITS) + 1;
            if (run > symbols - s)
                return false;
            memset(lengths + s, 0, run);
            s += run;
        } else if (v <= SOLID_CODE_BITS) {
            lengths[s++] = (uint8_t)v;
        } else {
            return false;
        }
    }
    return true;
}

bool BuildTable(const uint8_t* lengths, uint32_t symbols, HuffmanTable& table)
{
    uint32_t perLength[SOLID_CODE_BITS + 1] = {};
    for (uint32_t s = 0; s < symbols; ++s)
        ++perLength[lengths[s]];
    uint32_t next[SOLID_CODE_BITS + 1];
    uint32_t code = 0, space = 1u << SOLID_CODE_BITS;
    perLength[0] = 0;
    for (uint32_t l = 1; l <= SOLID_CODE_BITS; ++l) {
        code = (code + perLength[l - 1]) << 1;
        next[l] = code;
        uint32_t used = perLength[l] << (SOLID_CODE_BITS - l);
        if (used > space)
            return false;  // more codes than a prefix code can hold
        space -= used;
    }
    memset(table.entry, 0, sizeof table.entry);
    for (uint32_t s = 0; s < symbols; ++s) {
        uint32_t l = lengths[s];
        if (!l)
            continue;
        uint32_t c = next[l]++, reversed = 0;
        for (uint32_t i = 0; i < l; ++i, c >>= 1)
            reversed = reversed << 1 | (c & 1u);
        for (uint32_t i = reversed; i < (1u << SOLID_CODE_BITS); i += 1u << l)
            table.entry[i] = (uint16_t)(s << 4 | l);
    }
    return true;
}

struct ChunkDecoder {
    uint8_t* out;          // the node's expansion
    uint32_t position;     // bytes of it produced
    const SolidHistory* history;
    uint32_t repeats[SOLID_REPEATS];
    uint32_t lengthBase[SOLID_LENGTH_SLOTS];
    HuffmanTable mainTable, distanceTable;

    // Copies `length` bytes that start `distance` bytes back, some of them
    // possibly in earlier nodes.
    void CopyFromHistory(uint32_t distance, uint32_t length)
    {
        const SolidHistory& h = *history;
        uint32_t source = h.total - (distance - position);  // offset in the history
        uint32_t lo = 0, hi = h.count - 1;
        while (lo < hi) {
            uint32_t mid = (lo + hi) / 2;
            if (h.end[mid] > source)
                hi = mid;
            else
                lo = mid + 1;
        }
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

    BlockFailure Decode(BitInput& in, uint32_t chunkEnd)
    {
        while (position < chunkEnd) {
            // Past the payload by more than the bit buffer holds: bits were
            // taken from beyond it, so stop rather than decode zeros.
            if (in.phantom > 8)
                return BLOCK_CUT_OFF;
            in.Refill();
            uint32_t e = mainTable.entry[in.bits & ((1u << SOLID_CODE_BITS) - 1)];
            if (!e)
                return BLOCK_BAD_CODE;
            in.Take(e & 15);
            uint32_t symbol = e >> 4;
            if (symbol < 256) {
                out[position++] = (uint8_t)symbol;
                continue;
            }
            uint32_t slot = symbol - 256;
            uint32_t length = lengthBase[slot] + in.Take(SolidLengthExtraBits(slot));
            in.Refill();
            e = distanceTable.entry[in.bits & ((1u << SOLID_CODE_BITS) - 1)];
            if (!e)
                return BLOCK_BAD_CODE;
            in.Take(e & 15);
            uint32_t d = e >> 4, distance;
            if (d < SOLID_REPEATS) {
                distance = repeats[d];
                for (; d > 0; --d)
                    repeats[d] = repeats[d - 1];
            } else {
                uint32_t distanceSlot = d - SOLID_REPEATS;
                uint32_t below = SolidDistanceBase(distanceSlot) +
                                 in.Take(SolidDistanceExtraBits(distanceSlot));
                // `below` is the distance less one; checked before adding
                // the one, so that it cannot wrap.
                if (below >= position && below - position >= history->total)
                    return BLOCK_DISTANCE_BEFORE_START;
                distance = below + 1;
                for (d = SOLID_REPEATS - 1; d > 0; --d)
                    repeats[d] = repeats[d - 1];
            }
            repeats[0] = distance;
            if (length > chunkEnd - position)
                return BLOCK_MATCH_PAST_CHUNK;
            if (distance > position) {
                if (distance - position > history->total)
                    return BLOCK_DISTANCE_BEFORE_START;
                CopyFromHistory(distance, length);
                continue;
            }
            uint8_t* to = out + position;
            const uint8_t* from = to - distance;
            position += length;
            if (distance >= 8) {
                // Whole words; the output has 8 bytes of slack for the last one.
                for (uint32_t i = 0; i < length; i += 8)
                    memcpy(to + i, from + i, 8);
            } else {
                for (uint32_t i = 0; i < length; ++i)
                    to[i] = from[i];
            }
        }
        return in.Inside() ? BLOCK_EXPANDS : BLOCK_CUT_OFF;
    }
};

const uint32_t COPY_SLACK = 8;

BlockFailure Expand(const StoredBytes& stored, SolidHistory& history, uint8_t** result,
                    uint32_t* expandedSize)
{
    uint8_t head[SOLID_HEADER_BYTES];
    if (stored.n < SOLID_HEADER_BYTES)
        return BLOCK_CUT_OFF;
    stored.Copy(head, 0, SOLID_HEADER_BYTES);
    if (!IsSolidBlock(head, SOLID_HEADER_BYTES))
        return BLOCK_SIZES_DISAGREE;
    if (head[SOLID_ZERO_BYTES + 4] != SOLID_VERSION)
        return BLOCK_UNKNOWN_VERSION;
    uint32_t size = LittleEndian32(head + SOLID_ZERO_BYTES + 5);

    // The chunks' heads first: they must fill the stored bytes exactly and
    // add up to the size, before the output is allocated for it.
    uint64_t produced = 0;
    uint32_t largestPayload = 0;
    for (uint32_t at = SOLID_HEADER_BYTES; at < stored.n;) {
        uint8_t chunk[SOLID_CHUNK_HEAD_BYTES];
        if (stored.n - at < SOLID_CHUNK_HEAD_BYTES)
            return BLOCK_CUT_OFF;
        stored.Copy(chunk, at, SOLID_CHUNK_HEAD_BYTES);
        uint32_t out = LittleEndian32(chunk + 1), length = LittleEndian32(chunk + 5);
        at += SOLID_CHUNK_HEAD_BYTES;
        if (length > stored.n - at)
            return BLOCK_CUT_OFF;
        bool raw = chunk[0] == SOLID_CHUNK_RAW;
        if ((!raw && chunk[0] != SOLID_CHUNK_CODED) || out == 0 || out > SOLID_CHUNK_LIMIT ||
            length > SOLID_CHUNK_LIMIT || (raw && length != out) ||
            (!raw && out > uint64_t(length) * 8 * SOLID_MAX_MATCH))
            return BLOCK_SIZES_DISAGREE;
        produced += out;
        if (!raw && length > largestPayload)
            largestPayload = length;
        at += length;
    }
    if (produced != size)
        return BLOCK_SIZES_DISAGREE;
    if (size > 0xFFFFFFFFu - COPY_SLACK)
        return BLOCK_TOO_LARGE;
    if (largestPayload > history.chunkCapacity) {
        free(history.chunk);
        history.chunkCapacity = 0;
        history.chunk = (uint8_t*)PackageAllocate(largestPayload);
        if (!history.chunk)
            return BLOCK_OUT_OF_MEMORY;
        history.chunkCapacity = largestPayload;
    }
    uint8_t* out = (uint8_t*)PackageAllocate(size + COPY_SLACK);
    if (!out)
        return BLOCK_OUT_OF_MEMORY;
    ChunkDecoder* decoder = (ChunkDecoder*)PackageAllocate(sizeof(ChunkDecoder));
    if (!decoder) {
        free(out);
        return BLOCK_OUT_OF_MEMORY;
    }
    decoder->out = out;
    decoder->position = 0;
    decoder->history = &history;
    for (uint32_t slot = 0, base = SOLID_MIN_MATCH; slot < SOLID_LENGTH_SLOTS; ++slot) {
        decoder->lengthBase[slot] = base;
        base += 1u << SolidLengthExtraBits(slot);
    }

    BlockFailure failure = BLOCK_EXPANDS;
    for (uint32_t at = SOLID_HEADER_BYTES; at < stored.n && failure == BLOCK_EXPANDS;) {
        uint8_t chunk[SOLID_CHUNK_HEAD_BYTES];
        stored.Copy(chunk, at, SOLID_CHUNK_HEAD_BYTES);
        uint32_t produce = LittleEndian32(chunk + 1), length = LittleEndian32(chunk + 5);
        at += SOLID_CHUNK_HEAD_BYTES;
        if (chunk[0] == SOLID_CHUNK_RAW) {
            stored.Copy(out + decoder->position, at, length);
            decoder->position += length;
        } else {
            stored.Copy(history.chunk, at, length);
            BitInput in{history.chunk, history.chunk + length};
            uint8_t lengths[SOLID_MAIN_SYMBOLS];
            if (!ReadCodeLengths(in, lengths, SOLID_MAIN_SYMBOLS) ||
                !BuildTable(lengths, SOLID_MAIN_SYMBOLS, decoder->mainTable) ||
                !ReadCodeLengths(in, lengths, SOLID_DISTANCE_SYMBOLS) ||
                !BuildTable(lengths, SOLID_DISTANCE_SYMBOLS, decoder->distanceTable)) {
                failure = BLOCK_BAD_CODE;
                break;
            }
            memcpy(decoder->repeats, SOLID_INITIAL_REPEATS, sizeof decoder->repeats);
            failure = decoder->Decode(in, decoder->position + produce);
        }
        at += length;
    }
    free(decoder);
    if (failure != BLOCK_EXPANDS) {
        free(out);
        return failure;
    }
    *result = out;
    *expandedSize = size;
    return BLOCK_EXPANDS;
}

}  // namespace

uint8_t* UnpackSolidBlock(const uint8_t* stored, uint32_t n, const KeystreamTable* table,
                          uint32_t offset, SolidHistory& history, uint32_t* expandedSize,
                          BlockFailure* failure)
{
    uint8_t* result = nullptr;
    BlockFailure why = Expand(StoredBytes{stored, n, table, offset}, history, &result,
                              expandedSize);
    if (failure)
        *failure = why;
    return why == BLOCK_EXPANDS ? result : nullptr;
}
