/*
 * Checks a stored block from its head down to its chunks, then decodes the chunks one at a time.
 * ReadHead comes first and yields the size and the offset from which CheckChunkHeads walks.
 * DecodeChunk repeats none of those length checks, so it may only be given chunks that passed
 * them. BLOCK_EXPANDS is the result for no failure throughout.
 */
#include "package/solid_chunks.h"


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

// Reads a byte of the head at `*at` and moves `*at` past it.
bool ReadHeadByte(const StoredBytes& stored, uint32_t* at, uint8_t* byte)
{
    // `*at` never passes `stored.n`, since it moves only after a check like this one, so the
    // subtraction cannot wrap.
    if (stored.n - *at < 1)
        return false;
    stored.Copy(byte, *at, 1);
    *at += 1;
    return true;
}

// Reads the code ranges' count and the ranges at `*at`, after the filter
// byte, and moves `*at` past them, to where the chunks start.
BlockFailure ReadCodeRanges(const StoredBytes& stored, uint32_t* at, uint32_t size,
                            CodeFilter& filter)
{
    if (filter.filter != CODE_FILTER_X86 && filter.filter != CODE_FILTER_X64)
        return BLOCK_UNKNOWN_FILTER;
    uint8_t count;
    if (!ReadHeadByte(stored, at, &count))
        return BLOCK_CUT_OFF;
    filter.count = count;
    if (filter.count == 0 || filter.count > SOLID_MAX_CODE_RANGES)
        return BLOCK_BAD_CODE_RANGES;
    // Counts the whole ranges that still fit: with room for two, a count of 3 is cut off. The loop
    // below can then copy without checking.
    if ((stored.n - *at) / SOLID_CODE_RANGE_BYTES < filter.count)
        return BLOCK_CUT_OFF;
    uint32_t previousEnd = 0;
    for (uint32_t i = 0; i < filter.count; ++i) {
        uint8_t field[SOLID_CODE_RANGE_BYTES];
        stored.Copy(field, *at, SOLID_CODE_RANGE_BYTES);
        *at += SOLID_CODE_RANGE_BYTES;
        CodeRange& range = filter.ranges[i];
        range.start = LittleEndian32(field);
        range.length = LittleEndian32(field + 4);
        // Ranges must ascend without overlapping and end within the expansion; touching ones are
        // allowed. Subtracting avoids a sum that could wrap: with size 100 and start 90, a length
        // of 20 exceeds the 10 left.
        if (range.start < previousEnd || range.start > size || range.length > size - range.start)
            return BLOCK_BAD_CODE_RANGES;
        previousEnd = range.start + range.length;
    }
    return BLOCK_EXPANDS;
}

// The window and the filter that follow the common head of a version-4 block.
BlockFailure ReadWindowHead(const StoredBytes& stored, uint32_t* at, uint32_t size,
                            CodeFilter& filter)
{
    uint8_t windowBits;
    if (!ReadHeadByte(stored, at, &windowBits) || !ReadHeadByte(stored, at, &filter.filter))
        return BLOCK_CUT_OFF;
    // Checked before the shift below, which is defined only for counts under 32.
    if (windowBits < SOLID_MIN_WINDOW_BITS || windowBits > SOLID_MAX_WINDOW_BITS)
        return BLOCK_BAD_WINDOW;
    filter.window = 1u << windowBits;
    return filter.filter == SOLID_NO_FILTER ? BLOCK_EXPANDS
                                            : ReadCodeRanges(stored, at, size, filter);
}

}  // namespace

// The block's head: its size, its window, its code filter, and where its
// chunks start.
BlockFailure ReadHead(const StoredBytes& stored, uint32_t* size, CodeFilter& filter,
                      uint32_t* chunksStart)
{
    uint8_t head[SOLID_HEADER_BYTES];
    if (stored.n < SOLID_HEADER_BYTES)
        return BLOCK_CUT_OFF;
    stored.Copy(head, 0, SOLID_HEADER_BYTES);
    // Copy has descrambled the head, so the zeros and the tag can be compared directly.
    if (!IsSolidBlock(head, SOLID_HEADER_BYTES))
        return BLOCK_NOT_SOLID;
    const uint8_t version = head[SOLID_ZERO_BYTES + 4];
    *size = LittleEndian32(head + SOLID_ZERO_BYTES + 5);
    *chunksStart = SOLID_HEADER_BYTES;
    filter.window = 0;  // no bound: the largest less one is 2^32 - 1
    if (version == SOLID_VERSION)
        return BLOCK_EXPANDS;
    if (version == SOLID_VERSION_WINDOWED)
        return ReadWindowHead(stored, chunksStart, *size, filter);
    if (version != SOLID_VERSION_FILTERED)
        return BLOCK_UNKNOWN_VERSION;
    // This version has no window byte and no way to say "no filter": its filter byte must name a
    // known one.
    if (!ReadHeadByte(stored, chunksStart, &filter.filter))
        return BLOCK_CUT_OFF;
    return ReadCodeRanges(stored, chunksStart, *size, filter);
}

// The chunks' heads, before the output is allocated: they must fill the
// stored bytes exactly and add up to the size. Gives the largest coded payload.
BlockFailure CheckChunkHeads(const StoredBytes& stored, uint32_t at, uint32_t size,
                             uint32_t* largestPayload)
{
    uint64_t produced = 0;
    *largestPayload = 0;
    while (at < stored.n) {
        if (stored.n - at < SOLID_CHUNK_HEAD_BYTES)
            return BLOCK_CUT_OFF;
        ChunkHead chunk;
        chunk.Read(stored, at);
        // The chunk's head fitted, so `payload` is at most `stored.n` and the subtraction cannot
        // wrap.
        if (chunk.length > stored.n - chunk.payload)
            return BLOCK_CUT_OFF;
        bool raw = chunk.kind == SOLID_CHUNK_RAW;
        if (!raw && chunk.kind != SOLID_CHUNK_CODED)
            return BLOCK_UNKNOWN_CHUNK_KIND;
        // A raw chunk is a plain copy, so both its sizes must agree. A coded one must at least
        // hold the two starting states that DecodeChunk reads before any word.
        if (chunk.produces == 0 || chunk.produces > SOLID_CHUNK_LIMIT ||
            chunk.length > SOLID_CHUNK_LIMIT || (raw && chunk.length != chunk.produces) ||
            (!raw && chunk.length < SOLID_STATE_BYTES))
            return BLOCK_SIZES_DISAGREE;
        // Summed in 64 bits, since a 32-bit total could wrap round to the expected size.
        produced += chunk.produces;
        if (!raw && chunk.length > *largestPayload)
            *largestPayload = chunk.length;
        at = chunk.payload + chunk.length;
    }
    // A block with no chunks is valid only when its size is 0.
    return produced == size ? BLOCK_EXPANDS : BLOCK_SIZES_DISAGREE;
}

BlockFailure DecodeChunk(const StoredBytes& stored, const ChunkHead& chunk, ChunkDecoder& decoder,
                         uint8_t* payload)
{
    // Raw chunks leave the models and repeats alone, which is harmless because each coded chunk
    // sets its own below.
    if (chunk.kind == SOLID_CHUNK_RAW) {
        stored.Copy(decoder.out + decoder.position, chunk.payload, chunk.length);
        decoder.position += chunk.length;
        return BLOCK_EXPANDS;
    }
    stored.Copy(payload, chunk.payload, chunk.length);
    // Refill reads two bytes even when it uses none, so the bytes past the payload must exist and
    // have a known value.
    memset(payload + chunk.length, 0, SOLID_PAYLOAD_SLACK);
    // The payload opens with both states, low byte first; the words follow them.
    RangeInput in{payload + SOLID_STATE_BYTES, payload + chunk.length, LittleEndian32(payload),
                  LittleEndian32(payload + 4)};
    // Repeats and models start afresh in each coded chunk, so only the bytes already produced
    // carry over from one chunk to the next.
    memcpy(decoder.repeats, SOLID_INITIAL_REPEATS, sizeof decoder.repeats);
    decoder.models.Reset();
    // The end is a position in the whole expansion, not a length. Decode refuses a match that
    // would cross it, so success leaves `position` exactly there, ready for the next chunk.
    return decoder.Decode(in, decoder.position + chunk.produces);
}
