#include "builder/compress/block_compressor.h"

#include "builder/compress/block_format.h"
#include "builder/compress/fast_parse.h"
#include "builder/compress/optimal_parse.h"

namespace {

// The parse of the bytes from `begin` to `end`, with the 32 KiB before
// `begin` as match sources.
std::vector<ParseStep> ParseSegment(const uint8_t* data, size_t begin, size_t end, unsigned width,
                                    CompressLevel level)
{
    static thread_local LongestMatches matches;
    size_t history = begin < BLOCK_MAX_DISTANCE ? begin : BLOCK_MAX_DISTANCE;
    const uint8_t* window = data + begin - history;
    switch (level) {
    case CompressLevel::Reference:
        FindLongestMatchesExhaustive(window, end - begin + history, matches);
        return OptimalParse(matches, history, end - begin + history, width);
    case CompressLevel::Best:
        FindNearLongestMatches(window, end - begin + history, matches);
        return OptimalParse(matches, history, end - begin + history, width);
    case CompressLevel::Fast:
        return FastParse(data, begin, end, width);
    case CompressLevel::Store:
        break;
    }
    return {{uint32_t(end - begin), 0}};
}

}  // namespace

void BlockCoder::Start(const uint8_t* data, size_t n, CompressLevel level, size_t segmentBytes)
{
    data_ = data;
    n_ = n;
    level_ = level;
    segmentBytes_ = segmentBytes;
    bool present[256] = {};
    for (size_t i = 0; i < n; ++i)
        present[data[i]] = true;
    unsigned alphabetSize = 0;
    for (unsigned v = 0; v < 256; ++v)
        if (present[v])
            symbol_[v] = uint16_t(alphabetSize++);
    width_ = BlockSymbolWidth(alphabetSize);
    segments_ = std::vector<SegmentCode>(n == 0 ? 0 : (n - 1) / segmentBytes + 1);
    // Room for the block as literals only, which a parse does not exceed by
    // much: it never grows, so it is never copied, and only the pages
    // written take memory.
    block_ = BitWriter();
    block_.bytes.reserve(n / 8 * width_ + n / 63 + 64);
    for (unsigned v = 0; v < 256; ++v)
        block_.Put(present[v] ? 1 : 0, 1);
    joined_ = 0;
    pendingStart_ = pending_ = 0;
}

size_t BlockCoder::SegmentSize(size_t i) const
{
    size_t begin = i * segmentBytes_;
    return n_ - begin < segmentBytes_ ? n_ - begin : segmentBytes_;
}

void BlockCoder::CodeSegment(size_t i)
{
    size_t begin = i * segmentBytes_, end = begin + SegmentSize(i);
    std::vector<ParseStep> steps = ParseSegment(data_, begin, end, width_, level_);
    SegmentCode& code = segments_[i];
    size_t first = 0, last = steps.size();
    if (steps[0].distance == 0)
        code.leadLiterals = steps[first++].length;
    if (last > first && steps[last - 1].distance == 0)
        code.trailLiterals = steps[--last].length;

    BitWriter out;
    out.bytes.reserve((end - begin) / 8 * width_ + (end - begin) / 63 + 64);
    size_t pos = begin + code.leadLiterals;
    for (size_t s = first; s < last; ++s) {
        const ParseStep& step = steps[s];
        if (step.distance != 0) {
            out.Put(0, 1);
            out.Put(step.length - BLOCK_MIN_MATCH, 4);
            out.Put(step.distance, 15);
            pos += step.length;
            continue;
        }
        for (uint32_t left = step.length; left > 0;) {
            unsigned run = left < BLOCK_MAX_RUN ? left : BLOCK_MAX_RUN;
            out.Put(1, 1);
            out.Put(run, 6);
            for (unsigned k = 0; k < run; ++k)
                out.Put(symbol_[data_[pos++]], width_);
            left -= run;
        }
    }
    code.itemBits = uint64_t(out.bytes.size()) * 8 + out.pendingBits;
    code.items = out.Finish();

    std::lock_guard<BuilderMutex> lock(joinMutex_);
    code.coded = true;
    while (joined_ < segments_.size() && segments_[joined_].coded)
        JoinSegment(joined_++);
}

// Appends segment i, carrying literals across the borders: a stretch that
// ends one segment and one that starts the next are written as one, which
// never costs more run headers than two.
void BlockCoder::JoinSegment(size_t i)
{
    SegmentCode& code = segments_[i];
    size_t begin = i * segmentBytes_, end = begin + SegmentSize(i);
    if (pending_ == 0)
        pendingStart_ = begin;
    pending_ += code.leadLiterals;
    if (code.leadLiterals == end - begin)
        return;  // literals only: they run on
    if (pending_)
        PutStretch(pendingStart_, pending_);
    block_.PutBits(code.items.data(), code.itemBits);
    std::vector<uint8_t>().swap(code.items);
    pendingStart_ = end - code.trailLiterals;
    pending_ = code.trailLiterals;
}

void BlockCoder::PutStretch(uint64_t start, uint64_t literals)
{
    const uint8_t* p = data_ + start;
    for (uint64_t left = literals; left > 0;) {
        unsigned run = left < BLOCK_MAX_RUN ? unsigned(left) : BLOCK_MAX_RUN;
        block_.Put(1, 1);
        block_.Put(run, 6);
        for (unsigned k = 0; k < run; ++k)
            block_.Put(symbol_[*p++], width_);
        left -= run;
    }
}

std::vector<uint8_t> BlockCoder::Join()
{
    std::lock_guard<BuilderMutex> lock(joinMutex_);
    if (pending_)
        PutStretch(pendingStart_, pending_);
    pending_ = 0;
    block_.Put(1, 1);
    block_.Put(0, 6);
    segments_.clear();
    return block_.Finish();
}

std::vector<uint8_t> PackBlock(const uint8_t* data, size_t n, CompressLevel level,
                               size_t segmentBytes)
{
    BlockCoder coder;
    coder.Start(data, n, level, segmentBytes);
    for (size_t i = 0; i < coder.SegmentCount(); ++i)
        coder.CodeSegment(i);
    return coder.Join();
}
