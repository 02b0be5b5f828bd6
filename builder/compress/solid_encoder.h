#pragma once
#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <vector>

#include "builder/compress/program_code.h"
#include "builder/compress/solid_effort.h"
#include "builder/compress/solid_parse.h"
#include "package/solid_format.h"

// The encoder of the second block format (package/solid_format.h). Every node
// of a package that is coded in this format is one block, and the blocks
// copy from one another: their data, in stream order, makes one text, and a
// match may reach back into it as far as the window the blocks declare.
//
// The text is cut into chunks (each node's data into pieces of at most
// SOLID_CHUNK_LIMIT bytes) whose parses are independent: a chunk's matches
// are found in the window before it and its repeat distances start afresh,
// so the chunks are parsed on any number of threads and the blocks are the
// same for any number. A text larger than the window is coded a segment
// (half a window) at a time, with an index of the segment and the window
// before it, and the text before that window is let go: memory follows the
// window, not the input.
//
// Memory: the window and a segment of text (and the rest of a node larger
// than that), 4 bytes per byte of them and 4 per segment byte for the
// match finder's index (every position, grouped by hash, and the searched
// positions' places there) plus 4 bytes per group (at most 2^24 of them),
// and about 60 bytes per chunk byte for each thread's parse. The work is
// split by job: the text's index of match candidates (solid_text_index),
// the tokens and their symbols (solid_tokens), their prices (solid_prices),
// the parse (solid_parse), the range coder (solid_chunk_writer) and, here,
// the segments and the blocks put together.

// The window for a text of about `bytes` bytes: the power of two that holds
// it, within the format's bounds and at most `largestBits`. A window of
// 64 MiB holds whole most programs, and the index of it and a segment
// stays below 1 GiB.
const uint32_t kLargestWindowBits = 26;
uint32_t SolidWindowBits(uint64_t bytes, uint32_t largestBits = kLargestWindowBits);

class SolidEncoder {
public:
    // `expectedBytes`, the text's size as far as it is known, sets the window.
    SolidEncoder(const SolidEffort& effort, unsigned jobs, uint64_t expectedBytes,
                 uint32_t largestWindowBits = kLargestWindowBits);
    // Adds the next node's data (more than BLOCK_PLAIN_LIMIT bytes), whose
    // machine code, if any, `code` gives: ranges in order and apart, at most
    // SOLID_MAX_CODE_RANGES of them, inside the node. The encoder keeps its
    // own copy, filtered.
    void Add(const uint8_t* data, size_t n, const ProgramCode& code);
    // Codes every whole segment added so far; the caller lets go of its
    // copy of the data first, so that the two are not held while coding.
    void CodeWholeSegments();
    // Codes the rest: every node added has its block.
    void Finish();
    // The next node's block, in the order added, once it is coded; false
    // while it is not.
    bool Take(std::vector<uint8_t>& block);
    uint32_t WindowBits() const { return windowBits_; }

private:
    void CodeSegment(uint32_t bytes);
    // The text's size between segments: the window, a segment and a chunk.
    size_t SteadyBytes() const { return size_t(text_.window) + segmentBytes_ + SOLID_CHUNK_LIMIT; }

    struct Block {
        std::vector<uint8_t> bytes;
        size_t chunksLeft;
    };
    SolidEffort effort_;
    unsigned jobs_;
    uint32_t windowBits_;
    solid_coding::Text text_;  // the window before the chunks not yet coded, and them
    uint32_t segmentBytes_;
    std::vector<solid_coding::Chunk> pending_;  // not yet coded, in order
    std::deque<Block> blocks_;                  // not yet taken, in order
    size_t firstBlock_ = 0;                     // the node of blocks_.front()
};

// Codes the blocks of the nodes whose data `nodes` points to (in stream
// order, each of more than BLOCK_PLAIN_LIMIT bytes) on `jobs` threads.
// Block i is node i's stored data. With `codes`, the machine code in a node
// goes through the code filter, as codes[i] says; without, none does.
std::vector<std::vector<uint8_t>>
EncodeSolidBlocks(const std::vector<const std::vector<uint8_t>*>& nodes, const SolidEffort& effort,
                  unsigned jobs, const std::vector<ProgramCode>* codes = nullptr);
