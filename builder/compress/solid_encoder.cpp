#include "builder/compress/solid_encoder.h"

#include <algorithm>
#include <atomic>

#include "builder/compress/code_ranges.h"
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

namespace {

void PutHead(std::vector<uint8_t>& block, uint32_t size, const ProgramCode& code)
{
    const std::vector<CodeRange>& ranges = code.ranges;
    block.assign(SOLID_ZERO_BYTES, 0);
    block.insert(block.end(), SOLID_TAG, SOLID_TAG + sizeof SOLID_TAG);
    block.push_back((uint8_t)(ranges.empty() ? SOLID_VERSION : SOLID_VERSION_FILTERED));
    PutLittleEndian32(block, size);
    if (ranges.empty())
        return;
    block.push_back(code.filter);
    block.push_back((uint8_t)ranges.size());
    for (const CodeRange& range : ranges) {
        PutLittleEndian32(block, range.start);
        PutLittleEndian32(block, range.length);
    }
}

}  // namespace

std::vector<std::vector<uint8_t>> EncodeSolidBlocks(const std::vector<const std::vector<uint8_t>*>& nodes,
                                                    const SolidEffort& effort, unsigned jobs,
                                                    const std::vector<ProgramCode>* codes)
{
    Text text;
    std::vector<Chunk> chunks;
    std::vector<ProgramCode> code(nodes.size());
    size_t total = 0;
    for (const std::vector<uint8_t>* node : nodes)
        total += node->size();
    text.bytes.reserve(total + 8);
    for (size_t k = 0; k < nodes.size(); ++k) {
        uint32_t start = (uint32_t)text.bytes.size();
        text.bytes.insert(text.bytes.end(), nodes[k]->begin(), nodes[k]->end());
        // The text holds the filtered bytes: matches are found among them,
        // and they are what the decoder's history keeps.
        code[k] = codes ? (*codes)[k] : FindProgramCode(nodes[k]->data(), nodes[k]->size());
        for (const CodeRange& range : code[k].ranges)
            FilterCode(text.bytes.data() + start, (uint32_t)nodes[k]->size(), range, code[k].filter);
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
    for (size_t k = 0; k < nodes.size(); ++k)
        PutHead(blocks[k], (uint32_t)nodes[k]->size(), code[k]);
    for (Chunk& c : chunks) {
        blocks[c.node].insert(blocks[c.node].end(), c.coded.begin(), c.coded.end());
        std::vector<uint8_t>().swap(c.coded);
    }
    return blocks;
}
