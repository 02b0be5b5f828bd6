/*
 * Codes a byte buffer as one compressed block, built from segments that are parsed separately and
 * then joined bit by bit. Start fixes the symbol numbering and literal width that all segments
 * share, CodeSegment turns one segment into match and literal items, and Join writes the presence
 * bits, the items and the end item. Literals at a segment's two ends stay out of its items as mere
 * counts, so that Join can merge them across borders. Every segment must be coded before Join, and
 * the input must stay in memory until then.
 */
#include "builder/block_compressor.h"

#include "builder/bit_writer.h"
#include "builder/block_format.h"
#include "builder/fast_parse.h"
#include "builder/optimal_parse.h"

namespace {

// The parse of the bytes from `begin` to `end`, with the 32 KiB before
// `begin` as match sources.
std::vector<ParseStep> ParseSegment(const uint8_t* data, size_t begin, size_t end, unsigned width,
                                    CompressLevel level) {
    // Scratch kept between calls, one per thread, so that segments parsed on different threads
    // don't overwrite each other's matches.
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
    // One step of distance 0 makes the whole segment literals, so Join only has to carry it along.
    return {{uint32_t(end - begin), 0}};
}

// The division rounds up: one literal more than BLOCK_MAX_RUN pays for two headers, and an empty
// stretch for none.
uint64_t StretchBits(uint64_t literals, unsigned width) {
    return literals * width + (literals + BLOCK_MAX_RUN - 1) / BLOCK_MAX_RUN * BLOCK_RUN_HEADER_BITS;
}

}  // namespace

void BlockCoder::Start(const uint8_t* data, size_t n, CompressLevel level, size_t segmentBytes) {
    data_ = data;
    n_ = n;
    level_ = level;
    segmentBytes_ = segmentBytes;
    std::fill(present_, present_ + 256, false);
    for (size_t i = 0; i < n; ++i) present_[data[i]] = true;
    unsigned alphabetSize = 0;
    // Symbols are numbered in byte order, so the presence bits alone give the mapping back: for
    // the data "caab", a is 0, b is 1 and c is 2.
    for (unsigned v = 0; v < 256; ++v)
        if (present_[v]) symbol_[v] = uint16_t(alphabetSize++);
    width_ = BlockSymbolWidth(alphabetSize);
    // Rounds up without an empty last segment: 10 bytes in segments of 4 give 9 / 4 + 1 = 3, the
    // last of 2 bytes.
    segments_.assign(n == 0 ? 0 : (n - 1) / segmentBytes + 1, SegmentCode());
}

size_t BlockCoder::SegmentSize(size_t i) const {
    size_t begin = i * segmentBytes_;
    return n_ - begin < segmentBytes_ ? n_ - begin : segmentBytes_;
}

// Writes to segments_[i] alone and only reads what Start set, so the order in which segments are
// coded doesn't matter.
void BlockCoder::CodeSegment(size_t i) {
    size_t begin = i * segmentBytes_, end = begin + SegmentSize(i);
    std::vector<ParseStep> steps = ParseSegment(data_, begin, end, width_, level_);
    SegmentCode& code = segments_[i];
    size_t first = 0, last = steps.size();
    if (steps[0].distance == 0) code.leadLiterals = steps[first++].length;
    // The check on `first` keeps a lone literal step from counting as both lead and trail.
    if (last > first && steps[last - 1].distance == 0) code.trailLiterals = steps[--last].length;

    BitWriter out;
    out.bytes.reserve((end - begin) / 2 + 64);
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
            for (unsigned k = 0; k < run; ++k) out.Put(symbol_[data_[pos++]], width_);
            left -= run;
        }
    }
    // Taken before Finish, which pads the last byte: 3 bytes and 5 pending bits are 29 bits,
    // though `items` then holds 4 bytes.
    code.itemBits = uint64_t(out.bytes.size()) * 8 + out.pendingBits;
    code.items = out.Finish();
}

std::vector<uint8_t> BlockCoder::Join() {
    // Walks the segments in order, carrying literals across the borders: a
    // stretch that ends one segment and one that starts the next are written
    // as one, which never costs more run headers than two.
    auto walk = [&](auto&& stretch, auto&& items) {
        uint64_t pendingStart = 0, pending = 0;
        for (size_t i = 0; i < segments_.size(); ++i) {
            const SegmentCode& code = segments_[i];
            size_t begin = i * segmentBytes_, end = begin + SegmentSize(i);
            // While literals are carried, the start stays in the earlier segment.
            if (pending == 0) pendingStart = begin;
            pending += code.leadLiterals;
            if (code.leadLiterals == end - begin) continue;  // literals only: runs on
            if (pending) stretch(pendingStart, pending);
            items(code);
            // With 7 trailing literals here and 5 leading ones in the next segment, the next round
            // writes one stretch of 12.
            pendingStart = end - code.trailLiterals;
            pending = code.trailLiterals;
        }
        if (pending) stretch(pendingStart, pending);
    };
    // The first walk only adds up the size for the reservation; the second writes the same
    // stretches and items.
    uint64_t bits = BLOCK_PRESENCE_BITS + BLOCK_END_ITEM_BITS;
    walk([&](uint64_t, uint64_t literals) { bits += StretchBits(literals, width_); },
         [&](const SegmentCode& code) { bits += code.itemBits; });

    BitWriter out;
    out.bytes.reserve(size_t((bits + 7) / 8));
    for (unsigned v = 0; v < 256; ++v) out.Put(present_[v] ? 1 : 0, 1);
    walk(
        [&](uint64_t start, uint64_t literals) {
            const uint8_t* p = data_ + start;
            for (uint64_t left = literals; left > 0;) {
                unsigned run = left < BLOCK_MAX_RUN ? unsigned(left) : BLOCK_MAX_RUN;
                out.Put(1, 1);
                out.Put(run, 6);
                for (unsigned k = 0; k < run; ++k) out.Put(symbol_[*p++], width_);
                left -= run;
            }
        },
        [&](const SegmentCode& code) { out.PutBits(code.items.data(), code.itemBits); });
    // A run of length 0 ends the block; the loops above never write one.
    out.Put(1, 1);
    out.Put(0, 6);
    segments_.clear();
    segments_.shrink_to_fit();
    return out.Finish();
}

std::vector<uint8_t> PackBlock(const uint8_t* data, size_t n, CompressLevel level, size_t segmentBytes) {
    BlockCoder coder;
    coder.Start(data, n, level, segmentBytes);
    for (size_t i = 0; i < coder.SegmentCount(); ++i) coder.CodeSegment(i);
    return coder.Join();
}
