#include "builder/compress/solid_encoder.h"

#include <algorithm>
#include <atomic>

#include "builder/compress/solid_chunk_writer.h"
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

void PutHead(std::vector<uint8_t>& block, uint32_t size, uint32_t windowBits,
             const ProgramCode& code)
{
    const std::vector<CodeRange>& ranges = code.ranges;
    block.assign(SOLID_ZERO_BYTES, 0);
    block.insert(block.end(), SOLID_TAG, SOLID_TAG + sizeof SOLID_TAG);
    block.push_back((uint8_t)SOLID_VERSION_WINDOWED);
    PutLittleEndian32(block, size);
    block.push_back((uint8_t)windowBits);
    if (ranges.empty()) {
        block.push_back(SOLID_NO_FILTER);
        return;
    }
    block.push_back(code.filter);
    block.push_back((uint8_t)ranges.size());
    for (const CodeRange& range : ranges) {
        PutLittleEndian32(block, range.start);
        PutLittleEndian32(block, range.length);
    }
}

}  // namespace

uint32_t SolidWindowBits(uint64_t bytes, uint32_t largestBits)
{
    uint32_t bits = SOLID_MIN_WINDOW_BITS;
    while (bits < largestBits && (uint64_t(1) << bits) < bytes)
        ++bits;
    return bits;
}

SolidEncoder::SolidEncoder(const SolidEffort& effort, unsigned jobs, uint64_t expectedBytes,
                           uint32_t largestWindowBits)
    : effort_(effort), jobs_(jobs ? jobs : 1),
      windowBits_(SolidWindowBits(expectedBytes, largestWindowBits))
{
    text_.window = 1u << windowBits_;
    segmentBytes_ = text_.window / 2;
}

void SolidEncoder::Add(const uint8_t* data, size_t n, const ProgramCode& code)
{
    const size_t node = firstBlock_ + blocks_.size();
    blocks_.push_back(Block{{}, 0});
    Block& block = blocks_.back();
    PutHead(block.bytes, (uint32_t)n, windowBits_, code);
    std::vector<uint8_t>& bytes = text_.bytes;
    const uint32_t start = (uint32_t)bytes.size();
    // Grown by half at a time up to what it holds in its steady state,
    // exactly beyond: doubling a text of a large file would hold twice its
    // size.
    if (bytes.size() + n > bytes.capacity())
        bytes.reserve(std::max(bytes.size() + n,
                               std::min(bytes.capacity() + bytes.capacity() / 2, SteadyBytes())));
    bytes.insert(bytes.end(), data, data + n);
    // The text holds the filtered bytes: matches are found among them, and
    // they are what the decoder's history keeps.
    for (const CodeRange& range : code.ranges)
        FilterCode(bytes.data() + start, (uint32_t)n, range, code.filter);
    for (uint32_t at = start; at < bytes.size(); at += SOLID_CHUNK_LIMIT) {
        pending_.push_back(Chunk{
            at, std::min<uint32_t>(at + SOLID_CHUNK_LIMIT, (uint32_t)bytes.size()), node, {}});
        ++block.chunksLeft;
    }
}

// A text that outgrows the window and a segment is coded a segment at a
// time; one that never does is coded in one go at the end (its index is no
// larger than that of a window), so that a package smaller than the largest
// window is indexed once.
void SolidEncoder::CodeWholeSegments()
{
    while (!pending_.empty() && text_.bytes.size() > size_t(text_.window) + segmentBytes_)
        CodeSegment(segmentBytes_);
}

void SolidEncoder::Finish()
{
    const uint32_t whole = text_.bytes.size() <= text_.window ? 0xFFFFFFFFu : segmentBytes_;
    while (!pending_.empty())
        CodeSegment(whole);
}

bool SolidEncoder::Take(std::vector<uint8_t>& block)
{
    if (blocks_.empty() || blocks_.front().chunksLeft)
        return false;
    block = std::move(blocks_.front().bytes);
    blocks_.pop_front();
    ++firstBlock_;
    return true;
}

// Codes up to `bytes` of the pending chunks (at least one), then lets go of
// the text that no later chunk's window reaches.
void SolidEncoder::CodeSegment(uint32_t bytes)
{
    const uint32_t start = pending_.front().start;
    size_t count = 1;
    while (count < pending_.size() && pending_[count].end - start <= bytes)
        ++count;
    std::vector<Chunk> chunks(std::make_move_iterator(pending_.begin()),
                              std::make_move_iterator(pending_.begin() + count));
    pending_.erase(pending_.begin(), pending_.begin() + count);
    const uint32_t end = chunks.back().end;
    text_.Index(jobs_, start, end);
    std::atomic<size_t> next{0};
    InParts((unsigned)std::max<size_t>(1, std::min<size_t>(jobs_, chunks.size())),
            [&](unsigned) { CodeChunks(text_, effort_, chunks, next); });
    std::vector<uint32_t>().swap(text_.sorted);
    std::vector<uint32_t>().swap(text_.rank);
    for (Chunk& c : chunks) {
        Block& block = blocks_[c.node - firstBlock_];
        block.bytes.insert(block.bytes.end(), c.coded.begin(), c.coded.end());
        --block.chunksLeft;
    }
    if (end > text_.window) {
        const uint32_t drop = end - text_.window;
        text_.bytes.erase(text_.bytes.begin(), text_.bytes.begin() + drop);
        for (Chunk& c : pending_)
            c.start -= drop, c.end -= drop;
        // Room a large file needed goes once the file has been coded.
        if (text_.bytes.capacity() > SteadyBytes() && text_.bytes.size() <= SteadyBytes())
            text_.bytes.shrink_to_fit();
    }
}

std::vector<std::vector<uint8_t>>
EncodeSolidBlocks(const std::vector<const std::vector<uint8_t>*>& nodes, const SolidEffort& effort,
                  unsigned jobs, const std::vector<ProgramCode>* codes)
{
    uint64_t total = 0;
    for (const std::vector<uint8_t>* node : nodes)
        total += node->size();
    SolidEncoder encoder(effort, jobs, total);
    std::vector<std::vector<uint8_t>> blocks;
    auto takeReady = [&] {
        std::vector<uint8_t> block;
        while (encoder.Take(block))
            blocks.push_back(std::move(block));
    };
    for (size_t k = 0; k < nodes.size(); ++k) {
        const std::vector<uint8_t>& node = *nodes[k];
        encoder.Add(node.data(), node.size(), codes ? (*codes)[k] : ProgramCode());
        encoder.CodeWholeSegments();
        takeReady();
    }
    encoder.Finish();
    takeReady();
    return blocks;
}
