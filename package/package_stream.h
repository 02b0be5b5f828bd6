#pragma once
#include <stdint.h>

#include "package/solid_stream.h"

struct PackageNode;
struct PackageReader;

// The install step's reader of a package in the streamed form: the files
// whose contents were left stored at start-up (PackageNode::deferred) are
// expanded one after another, in stream order, through one window. Asked
// for a file, it expands the stored files before it that were not asked
// for (their bytes are history only); asked for one it has passed, it
// starts again from the first.
struct PackageStream {
    SolidStream stream;
    const PackageNode* root = nullptr;
    const PackageReader* reader = nullptr;
    uint32_t next = 0;    // the root's child to look at next
    bool broken = false;  // a block stopped in the middle: start again

    // Opens the window for the largest of the stored files'. False when
    // memory runs out; true, with nothing taken, when no file is stored.
    bool Open(const PackageNode& packageRoot, const PackageReader& packageReader);
    // Hands the file's contents to `sink`. False when its block, or one
    // before it, fails to expand (`failure` says why) or the sink refused
    // (`failure` is then BLOCK_EXPANDS).
    bool Expand(const PackageNode& file, StreamSink sink, void* context, BlockFailure* failure);
    void Close() { stream.Close(); }
};

// The largest window of the stored files' blocks, as a power of two; 0
// when none is stored.
uint32_t StreamedWindowBits(const PackageNode& root, const PackageReader& reader);
