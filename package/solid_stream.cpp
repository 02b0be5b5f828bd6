#include "package/solid_stream.h"

#include <stdlib.h>
#include <string.h>

#include "package/package_memory.h"
#include "package/solid_chunks.h"

namespace {

// The filter's scan may hold back the bytes of an operand not yet whole.
const uint32_t HELD_BACK_MOST = 4;

// Past the window, room for two chunks: the one being written, and the
// last of the lap before, which may end up to a chunk short of the end.
uint32_t RingCapacity(uint32_t window)
{
    return window + 2 * (SOLID_CHUNK_LIMIT + SOLID_COPY_SLACK);
}

}  // namespace

uint64_t SolidStreamMemory(uint32_t windowBits)
{
    return RingCapacity(1u << windowBits) + SOLID_COPY_SLACK + SOLID_CHUNK_LIMIT +
           SOLID_PAYLOAD_SLACK + SOLID_CHUNK_LIMIT + HELD_BACK_MOST + sizeof(ChunkDecoder);
}

bool SolidStream::Open(uint32_t windowBits)
{
    Close();
    if (windowBits < SOLID_MIN_WINDOW_BITS || windowBits > SOLID_MAX_WINDOW_BITS)
        return false;
    window = 1u << windowBits;
    capacity = RingCapacity(window);
    buffer = (uint8_t*)PackageAllocate(capacity + SOLID_COPY_SLACK);
    payload = (uint8_t*)PackageAllocate(SOLID_CHUNK_LIMIT + SOLID_PAYLOAD_SLACK);
    piece = (uint8_t*)PackageAllocate(SOLID_CHUNK_LIMIT + HELD_BACK_MOST);
    decoder = (ChunkDecoder*)PackageAllocate(sizeof(ChunkDecoder));
    // The history is at most two stretches of the buffer: the end of the
    // lap before, then this lap.
    if (!buffer || !payload || !piece || !decoder || !before.Add(buffer, 0) ||
        !before.Add(buffer, 0)) {
        Close();
        return false;
    }
    Restart();
    return true;
}

void SolidStream::Close()
{
    free(buffer);
    free(payload);
    free(piece);
    free(decoder);
    before.Reset();
    buffer = payload = piece = nullptr;
    decoder = nullptr;
    capacity = window = filled = lapBefore = 0;
}

namespace {

// One node's bytes on their way to the sink: as they are, or through the
// code filter's scan, which may hold back the start of an operand until
// its last byte has come.
struct NodeOutput {
    StreamSink sink;
    void* context;
    const CodeFilter& filter;
    uint32_t size;
    uint8_t* piece;
    uint32_t done = 0;  // bytes of the node passed to the scan (or the sink)
    uint32_t held = 0;  // of those, bytes at the piece's start not yet final
    CodeScan scan;

    bool Take(const uint8_t* bytes, uint32_t n)
    {
        if (!filter.count) {
            done += n;
            return !sink || sink(context, bytes, n);
        }
        memcpy(piece + held, bytes, n);
        const uint32_t from = done - held;
        done += n;
        const uint32_t final = UnfilterCodePiece(piece, from, done, size, filter.ranges,
                                                 filter.count, filter.filter, scan);
        const uint32_t ready = final - from;
        held = done - final;
        if (sink && ready && !sink(context, piece, ready))
            return false;
        memmove(piece, piece + ready, held);
        return true;
    }
};

}  // namespace

bool SolidStream::Expand(const uint8_t* storedBytes, uint32_t n, const KeystreamTable* table,
                         uint32_t offset, StreamSink sink, void* context, BlockFailure* failure)
{
    return Expand(StoredBytes{storedBytes, n, table, offset}, sink, context, failure);
}

bool SolidStream::Expand(const StoredBytes& stored, StreamSink sink, void* context,
                         BlockFailure* failure)
{
    *failure = BLOCK_EXPANDS;
    const uint32_t n = stored.n;
    // On the heap: the ranges take 768 bytes, and the installer's stack is small.
    CodeFilter* filter = (CodeFilter*)PackageAllocate(sizeof(CodeFilter));
    if (!filter) {
        *failure = BLOCK_OUT_OF_MEMORY;
        return false;
    }
    filter->count = 0;
    uint32_t size = 0, at = 0, largestPayload = 0;
    BlockFailure why = ReadHead(stored, &size, *filter, &at);
    if (why == BLOCK_EXPANDS && (filter->window == 0 || filter->window > window))
        why = BLOCK_BAD_WINDOW;
    if (why == BLOCK_EXPANDS)
        why = CheckChunkHeads(stored, at, size, &largestPayload);
    NodeOutput output{sink, context, *filter, size, piece, 0, 0, CodeScan()};
    bool sinkTook = true;
    while (why == BLOCK_EXPANDS && sinkTook && at < n) {
        ChunkHead chunk;
        chunk.Read(stored, at);
        at = chunk.payload + chunk.length;
        if (filled + chunk.produces > capacity) {
            // The buffer is a ring: the next lap starts at the front, and
            // nothing moves. Its chunks never reach the window's worth of
            // the last lap they may copy from, which starts more than two
            // chunks past the front.
            lapBefore = filled;
            filled = 0;
        }
        // The history: what the window reaches of the lap before, then this lap.
        uint32_t fromLapBefore = filled < window ? window - filled : 0;
        if (fromLapBefore > lapBefore)
            fromLapBefore = lapBefore;
        before.data[0] = buffer + lapBefore - fromLapBefore;
        before.end[0] = fromLapBefore;
        before.end[1] = before.total = fromLapBefore + filled;
        decoder->out = buffer + filled;
        decoder->position = 0;
        decoder->farthest = filter->window - 1;
        decoder->history = &before;
        why = DecodeChunk(stored, chunk, *decoder, payload);
        // A read that failed gave zeros, which may still decode: none of
        // their bytes may reach the sink.
        if (stored.reader && stored.reader->sourceFailed)
            why = BLOCK_UNREADABLE;
        if (why == BLOCK_EXPANDS) {
            sinkTook = output.Take(buffer + filled, chunk.produces);
            filled += chunk.produces;
        }
    }
    free(filter);
    *failure = why;
    return why == BLOCK_EXPANDS && sinkTook;
}
