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

// The block's items, field by field as package/block_layout.h lays them out.
void PutMatch(BitWriter& out, uint32_t length, uint32_t distance)
{
    out.Put(0, BLOCK_FLAG_BITS);
    out.Put(length - BLOCK_MIN_MATCH, BLOCK_LENGTH_BITS);
    out.Put(distance, BLOCK_DISTANCE_BITS);
}

// `count` literals from `p` as runs of at most BLOCK_MAX_RUN, each byte
// written as its symbol.
void PutLiterals(BitWriter& out, const uint8_t* p, uint64_t count, const uint16_t* symbol,
                 unsigned width)
{
    for (uint64_t left = count; left > 0;) {
        unsigned run = left < BLOCK_MAX_RUN ? unsigned(left) : BLOCK_MAX_RUN;
        out.Put(1, BLOCK_FLAG_BITS);
        out.Put(run, BLOCK_RUN_BITS);
        for (unsigned k = 0; k < run; ++k)
            out.Put(symbol[*p++], width);
        left -= run;
    }
}

void PutEndItem(BitWriter& out)
{
    out.Put(1, BLOCK_FLAG_BITS);
    out.Put(0, BLOCK_RUN_BITS);
}

// Room for `n` bytes as literals only, which a parse does not exceed by much.
size_t LiteralsBytes(size_t n, unsigned width)
{
    return n / 8 * width + n / BLOCK_MAX_RUN + 64;
}

}  // namespace

void BlockCoder::Start(const uint8_t* data, size_t n, CompressLevel level, size_t segmentBytes)
{
    data_ = data;
    n_ = n;
    level_ = level;
    segmentBytes_ = segmentBytes;
    bool present[BLOCK_PRESENCE_BITS] = {};
    for (size_t i = 0; i < n; ++i)
        present[data[i]] = true;
    unsigned alphabetSize = 0;
    for (unsigned v = 0; v < BLOCK_PRESENCE_BITS; ++v)
        if (present[v])
            symbol_[v] = uint16_t(alphabetSize++);
    width_ = BlockSymbolWidth(alphabetSize);
    segments_ = std::vector<SegmentCode>(n == 0 ? 0 : (n - 1) / segmentBytes + 1);
    // Room for the block as literals only: it never grows, so it is never
    // copied, and only the pages written take memory.
    block_ = BitWriter();
    block_.bytes.reserve(LiteralsBytes(n, width_));
    for (unsigned v = 0; v < BLOCK_PRESENCE_BITS; ++v)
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
    out.bytes.reserve(LiteralsBytes(end - begin, width_));
    size_t pos = begin + code.leadLiterals;
    for (size_t s = first; s < last; ++s) {
        const ParseStep& step = steps[s];
        if (step.distance != 0)
            PutMatch(out, step.length, step.distance);
        else
            PutLiterals(out, data_ + pos, step.length, symbol_, width_);
        pos += step.length;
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
        PutLiterals(block_, data_ + pendingStart_, pending_, symbol_, width_);
    block_.PutBits(code.items.data(), code.itemBits);
    std::vector<uint8_t>().swap(code.items);
    pendingStart_ = end - code.trailLiterals;
    pending_ = code.trailLiterals;
}

std::vector<uint8_t> BlockCoder::Join()
{
    std::lock_guard<BuilderMutex> lock(joinMutex_);
    if (pending_)
        PutLiterals(block_, data_ + pendingStart_, pending_, symbol_, width_);
    pending_ = 0;
    PutEndItem(block_);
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
