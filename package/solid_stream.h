#pragma once
#include <stdint.h>

#include "shared/callback.h"

#include "package/keystream.h"
#include "package/unpack_block.h"
#include "package/unpack_solid.h"

// Where a streamed node's bytes go as they come; false stops the expansion
// (a write that failed). The bytes are only lent for the call.
typedef bool(TEVO_CALLBACK* StreamSink)(void* context, const uint8_t* bytes, uint32_t n);

struct ChunkDecoder;
struct StoredBytes;

// Expands the windowed second-format blocks of a package one after another,
// in stream order, through one buffer used as a ring: each chunk is
// expanded after the one before, and when the buffer's end is near, at its
// front again, while the window's worth of bytes before it stays where it
// is for the chunk to copy from. Memory stays the window and two chunks,
// whatever the nodes' sizes, and no byte is moved; each node's bytes go to
// a sink chunk by chunk, the code filter undone on the way.
struct SolidStream {
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t window = 0;  // the largest window a block may have
    uint32_t filled = 0;     // bytes of this lap, from the buffer's front
    uint32_t lapBefore = 0;  // where the lap before ended (0: there was none)
    SolidHistory before;     // the decoder's view of the history: two stretches
    uint8_t* payload = nullptr;  // one coded chunk's payload, descrambled
    uint8_t* piece = nullptr;    // a chunk's bytes while the code filter is undone
    ChunkDecoder* decoder = nullptr;

    SolidStream() {}
    ~SolidStream() { Close(); }
    SolidStream(const SolidStream&) = delete;
    SolidStream& operator=(const SolidStream&) = delete;

    // Takes the memory for blocks of windows up to 2^windowBits; false
    // when it runs out (or the window is outside the format's range).
    bool Open(uint32_t windowBits);
    // Forgets the history: the next block is the package's first again.
    void Restart() { filled = lapBefore = 0; }
    // Expands the next block (n stored bytes; with a table still scrambled,
    // the first at package offset `offset`) and hands its bytes to `sink`
    // (null: they are only kept as history). False when the block is
    // damaged (`failure` says why) or the sink refused (`failure` is then
    // BLOCK_EXPANDS). A block without a window, or with a larger one than
    // the stream was opened for, is BLOCK_BAD_WINDOW.
    bool Expand(const uint8_t* stored, uint32_t n, const KeystreamTable* table, uint32_t offset,
                StreamSink sink, void* context, BlockFailure* failure);
    // The same, the block's bytes wherever they lie.
    bool Expand(const StoredBytes& stored, StreamSink sink, void* context, BlockFailure* failure);
    void Close();
};

// The bytes a stream opened for 2^windowBits takes, for the installer's
// memory figures.
uint64_t SolidStreamMemory(uint32_t windowBits);
