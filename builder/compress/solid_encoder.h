#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "builder/compress/solid_effort.h"
#include "builder/compress/code_ranges.h"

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
// byte for each thread's parse. The work is split by job: the text's index
// of match candidates (solid_text_index), the tokens and their symbols
// (solid_tokens), their prices (solid_prices), the parse (solid_parse), the
// range coder (solid_chunk_writer) and, here, the blocks put together.

// Codes the blocks of the nodes whose data `nodes` points to (in stream
// order, each of more than BLOCK_PLAIN_LIMIT bytes) on `jobs` threads.
// Block i is node i's stored data. The machine code in a node goes through
// the code filter: where its own headers show it (FindProgramCode), or with
// `codes`, as codes[i] says (ranges in order and apart, at most
// SOLID_MAX_CODE_RANGES of them, inside the node).
std::vector<std::vector<uint8_t>> EncodeSolidBlocks(const std::vector<const std::vector<uint8_t>*>& nodes,
                                                    const SolidEffort& effort, unsigned jobs,
                                                    const std::vector<ProgramCode>* codes = nullptr);
