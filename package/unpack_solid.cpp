/*
 * Turns one stored solid block into a node's bytes and keeps the history that later blocks copy
 * from. Expand checks the block's heads, sizes its buffers from them and decodes chunk by chunk.
 * UnpackSolidBlock then adds the result to the history, so blocks have to be unpacked in the order
 * they were packed. The history stores pointers, not copies: a plain result stays the caller's to
 * free, but must outlive every later block that may copy from it.
 */
#include "package/unpack_solid.h"

#include <stdlib.h>
#include <string.h>

#include "package/package_memory.h"
#include "package/solid_chunks.h"

namespace {

// Grows the array to `grown` elements of `size` bytes; false when memory runs out.
bool GrowArray(void** array, uint32_t grown, size_t size)
{
    // On failure *array keeps its old pointer, so the history still holds it for Reset to free.
    void* more = PackageReallocate(*array, grown * size);
    if (!more)
        return false;
    *array = more;
    return true;
}

}  // namespace

bool SolidHistory::Add(const uint8_t* bytes, uint32_t size)
{
    // Subtracting avoids the wrap that total + size could have: at a total of 0xFFFFFFF0, 15 more
    // bytes fit and 16 are refused.
    if (size > 0xFFFFFFFFu - total)
        return false;
    if (count == capacity) {
        uint32_t grown = capacity ? 2 * capacity : 64;
        // The capacity changes only once both arrays have grown. If the second fails, the first is
        // merely larger than recorded and the entries stay valid.
        if (!GrowArray((void**)&data, grown, sizeof *data) ||
            !GrowArray((void**)&end, grown, sizeof *end))
            return false;
        capacity = grown;
    }
    total += size;
    data[count] = bytes;
    // Running ends, not sizes: nodes of 6, 0 and 2 bytes give 6, 6, 8, an empty node repeating the
    // end before it.
    end[count] = total;
    ++count;
    return true;
}

bool SolidHistory::AddOwned(uint8_t* bytes, uint32_t size)
{
    // Room for the pointer is made before Add, so nothing can fail after it. Otherwise the history
    // could list bytes that the caller, told of a failure, then frees.
    if (ownedCount == ownedCapacity) {
        uint32_t grown = ownedCapacity ? 2 * ownedCapacity : 16;
        if (!GrowArray((void**)&owned, grown, sizeof *owned))
            return false;
        ownedCapacity = grown;
    }
    if (!Add(bytes, size))
        return false;
    owned[ownedCount++] = bytes;
    return true;
}

void SolidHistory::Reset()
{
    // Only the filtered expansions are freed here; the other entries in data belong to callers.
    for (uint32_t i = 0; i < ownedCount; ++i)
        free(owned[i]);
    free(owned);
    free((void*)data);
    free(end);
    free(chunk);
    data = nullptr;
    end = nullptr;
    chunk = nullptr;
    owned = nullptr;
    count = capacity = total = chunkCapacity = ownedCount = ownedCapacity = 0;
}


namespace {

// Decodes the checked chunks from `at` into the decoder's output.
BlockFailure DecodeChunks(const StoredBytes& stored, uint32_t at, ChunkDecoder& decoder,
                          SolidHistory& history)
{
    BlockFailure failure = BLOCK_EXPANDS;
    // The heads were checked beforehand, so the walk needs no bounds checks of its own. A block
    // without chunks expands to nothing and succeeds.
    while (at < stored.n && failure == BLOCK_EXPANDS) {
        ChunkHead chunk;
        chunk.Read(stored, at);
        failure = DecodeChunk(stored, chunk, decoder, history.chunk);
        at = chunk.payload + chunk.length;
    }
    return failure;
}

BlockFailure Expand(const StoredBytes& stored, SolidHistory& history, uint8_t** result,
                    uint32_t* expandedSize, CodeFilter& filter)
{
    uint32_t size = 0, chunksStart = 0, largestPayload = 0;
    BlockFailure failure = ReadHead(stored, &size, filter, &chunksStart);
    if (failure == BLOCK_EXPANDS)
        failure = CheckChunkHeads(stored, chunksStart, size, &largestPayload);
    if (failure != BLOCK_EXPANDS)
        return failure;
    // The history and this node stay below 4 GiB, as SolidHistory::Add
    // keeps them: then no distance the checks pass can wrap.
    if (size > 0xFFFFFFFFu - SOLID_COPY_SLACK || size > 0xFFFFFFFFu - history.total)
        return BLOCK_TOO_LARGE;
    // The payload buffer is shared by all blocks of a history and only grows. Its capacity drops
    // to 0 before allocating, so after a failure the next block tries again instead of using a
    // null buffer.
    if (largestPayload > history.chunkCapacity) {
        free(history.chunk);
        history.chunkCapacity = 0;
        history.chunk = (uint8_t*)PackageAllocate(largestPayload + SOLID_PAYLOAD_SLACK);
        if (!history.chunk)
            return BLOCK_OUT_OF_MEMORY;
        history.chunkCapacity = largestPayload;
    }
    uint8_t* out = (uint8_t*)PackageAllocate(size + SOLID_COPY_SLACK);
    ChunkDecoder* decoder = (ChunkDecoder*)PackageAllocate(sizeof(ChunkDecoder));
    if (!out || !decoder) {
        free(out);
        free(decoder);
        return BLOCK_OUT_OF_MEMORY;
    }
    decoder->out = out;
    decoder->position = 0;
    decoder->farthest = filter.window - 1;
    decoder->history = &history;
    failure = DecodeChunks(stored, chunksStart, *decoder, history);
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
    uint8_t* expanded = nullptr;
    // On the heap: the stub's stack is small, and the ranges take 768 bytes.
    CodeFilter* filter = (CodeFilter*)PackageAllocate(sizeof(CodeFilter));
    if (filter)
        filter->count = 0;
    BlockFailure why = filter ? Expand(StoredBytes{stored, n, table, offset}, history, &expanded,
                                       expandedSize, *filter)
                              : BLOCK_OUT_OF_MEMORY;
    uint8_t* node = expanded;
    // Both branches below leave exactly one owner for each buffer, or free it.
    if (why == BLOCK_EXPANDS && filter->count) {
        // Later blocks copy from the filtered bytes: the history keeps them,
        // and the node gets its own copy, unfiltered.
        node = (uint8_t*)PackageAllocate(*expandedSize ? *expandedSize : 1);
        if (node) {
            memcpy(node, expanded, *expandedSize);
            CodeScan scan;
            UnfilterCodePiece(node, 0, *expandedSize, *expandedSize, filter->ranges,
                              filter->count, filter->filter, scan);
        }
        // A null node skips AddOwned, so in either failure the history has not taken the expansion
        // and both buffers are freed here.
        if (!node || !history.AddOwned(expanded, *expandedSize)) {
            free(expanded);
            free(node);
            node = nullptr;
            why = BLOCK_OUT_OF_MEMORY;
        }
    } else if (why == BLOCK_EXPANDS && !history.Add(expanded, *expandedSize)) {
        // Expand already refused a size the history's total cannot take, so what fails here is
        // growing its arrays.
        free(expanded);
        node = nullptr;
        why = BLOCK_OUT_OF_MEMORY;
    }
    free(filter);
    if (failure)
        *failure = why;
    return why == BLOCK_EXPANDS ? node : nullptr;
}
