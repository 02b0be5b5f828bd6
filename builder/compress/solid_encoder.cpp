#include "builder/compress/solid_encoder.h"

#include <algorithm>
#include <atomic>

#include "builder/compress/solid_chunk_writer.h"
#include "builder/compress/solid_parse.h"
#include "builder/compress/solid_text_index.h"
#include "builder/sys/threads.h"
#include "package/solid_format.h"

SolidEffort SolidEffortBest()
{
    return SolidEffort{128, 256, 3};
}

SolidEffort SolidEffortFast()
{
    return SolidEffort{8, 32, 1};
}

using namespace solid_coding;

std::vector<std::vector<uint8_t>> EncodeSolidBlocks(const std::vector<const std::vector<uint8_t>*>& nodes,
                                                    const SolidEffort& effort, unsigned jobs)
{
    Text text;
    std::vector<Chunk> chunks;
    size_t total = 0;
    for (const std::vector<uint8_t>* node : nodes)
        total += node->size();
    text.bytes.reserve(total + 8);
    for (size_t k = 0; k < nodes.size(); ++k) {
        uint32_t start = (uint32_t)text.bytes.size();
        text.bytes.insert(text.bytes.end(), nodes[k]->begin(), nodes[k]->end());
        for (uint32_t at = start; at < text.bytes.size(); at += SOLID_CHUNK_LIMIT)
            chunks.push_back(Chunk{at,
                                   std::min<uint32_t>(at + SOLID_CHUNK_LIMIT,
                                                      (uint32_t)text.bytes.size()),
                                   k,
                                   {}});
    }
    text.Index(jobs);

    std::atomic<size_t> next{0};
    InParts((unsigned)std::max<size_t>(1, std::min<size_t>(jobs, chunks.size())),
            [&](unsigned) { CodeChunks(text, effort, chunks, next); });

    std::vector<std::vector<uint8_t>> blocks(nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) {
        std::vector<uint8_t>& block = blocks[k];
        block.assign(SOLID_ZERO_BYTES, 0);
        block.insert(block.end(), SOLID_TAG, SOLID_TAG + sizeof SOLID_TAG);
        block.push_back((uint8_t)SOLID_VERSION);
        PutLittleEndian32(block, (uint32_t)nodes[k]->size());
    }
    for (Chunk& c : chunks) {
        blocks[c.node].insert(blocks[c.node].end(), c.coded.begin(), c.coded.end());
        std::vector<uint8_t>().swap(c.coded);
    }
    return blocks;
}
