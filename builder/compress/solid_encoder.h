#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

// The encoder of the second block format (package/solid_format.h). Every node
// of a package that is coded in this format is one block, and the blocks
// copy from one another: their data, in stream order, makes one text, and a
// match may reach anywhere back into it.
//
// The text is cut into chunks (each node's data into pieces of at most
// SOLID_CHUNK_LIMIT bytes) whose parses are independent: a chunk's matches
// are found in the whole text before its end and its repeat distances start
// afresh, so the chunks are parsed on any number of threads and the blocks
// are the same for any number.
//
// Memory: the text, 8 bytes per text byte for the match finder's index
// (every position, grouped by hash, and each position's place there) plus
// 4 bytes per group (at most 2^24 of them), and about 60 bytes per chunk
// byte for each thread's parse.

struct SolidEffort {
    unsigned chainDepth;  // match candidates looked at per position
    unsigned niceLength;  // a match this long is taken without looking further
    unsigned passes;      // parses, each priced with the codes of the one before
};
SolidEffort SolidEffortBest();
SolidEffort SolidEffortFast();

// Codes the blocks of the nodes whose data `nodes` points to (in stream
// order, each of more than BLOCK_PLAIN_LIMIT bytes) on `jobs` threads.
// Block i is node i's stored data.
std::vector<std::vector<uint8_t>> EncodeSolidBlocks(const std::vector<const std::vector<uint8_t>*>& nodes,
                                                    const SolidEffort& effort, unsigned jobs);
