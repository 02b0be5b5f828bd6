#pragma once
// The parse of the second-format encoder: each chunk's tokens, found by
// pricing every way to reach each position (several passes, each priced
// with the statistics of the one before), then written.
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <vector>

#include "builder/compress/solid_effort.h"
#include "builder/compress/solid_text_index.h"

namespace solid_coding {

struct Chunk {
    uint32_t start, end;  // in the text
    size_t node;
    std::vector<uint8_t> coded;  // head and payload
};

// Codes the chunks in turn, each thread that calls it taking the next one
// not yet taken (`next`).
void CodeChunks(const Text& text, const SolidEffort& effort, std::vector<Chunk>& chunks,
                std::atomic<size_t>& next);

}  // namespace solid_coding
