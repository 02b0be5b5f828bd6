#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "builder/compress/bit_writer.h"
#include "builder/sys/threads.h"

// How hard the builder works to shrink a node's data.
enum class CompressLevel {
    Store,      // never compress
    Fast,       // greedy/lazy match finder
    Best,       // optimal parse over all matches
    Reference,  // exhaustive search, slow: the true optimum, for tests and benchmarks
};

// A node's data is parsed in segments of this many bytes, each on its own
// with the 32 KiB before it as match sources, and the parses are joined into
// the node's one block. Segments let one large file keep every core busy and
// bound the parser's tables (about 9 bytes per segment byte). The size does
// not depend on the number of threads, so neither does the block.
const size_t kSegmentBytes = size_t(2) << 20;

// Codes one node's data as one block in the installer's block format:
// Start() it, code each segment once (from any thread, in any order), then
// Join(). Coded segments are joined onto the block as soon as every segment
// before them is, so few segment codes are held at a time. The data must
// stay in place until Join().
class BlockCoder {
public:
    void Start(const uint8_t* data, size_t n, CompressLevel level,
               size_t segmentBytes = kSegmentBytes);
    size_t SegmentCount() const { return segments_.size(); }
    size_t SegmentSize(size_t i) const;
    void CodeSegment(size_t i);
    // The whole block, once every segment is coded.
    std::vector<uint8_t> Join();

private:
    struct SegmentCode {
        std::vector<uint8_t> items;  // the parse's items, least significant bit first
        uint64_t itemBits = 0;
        uint32_t leadLiterals = 0;   // literals the segment starts with: left to the join,
        uint32_t trailLiterals = 0;  // as are those it ends with, so that stretches can
                                     // run on across the border
        bool coded = false;
    };
    void JoinSegment(size_t i);

    const uint8_t* data_ = nullptr;
    size_t n_ = 0;
    CompressLevel level_ = CompressLevel::Best;
    size_t segmentBytes_ = kSegmentBytes;
    uint16_t symbol_[256] = {};
    unsigned width_ = 0;
    std::vector<SegmentCode> segments_;
    // The join, guarded by joinMutex_: the block so far, the segments on it,
    // and the literals not yet written (they may run on into the next segment).
    BuilderMutex joinMutex_;
    BitWriter block_;
    size_t joined_ = 0;
    uint64_t pendingStart_ = 0, pending_ = 0;
};

// Codes `data` as one compressed block, segment after segment on this thread.
// The result may be larger than the input; the caller stores the node plain
// then (and always for n <= 32, which the reader never decodes).
std::vector<uint8_t> PackBlock(const uint8_t* data, size_t n, CompressLevel level,
                               size_t segmentBytes = kSegmentBytes);
