#pragma once
// The text a second-format encoder parses (every coded node's data, in
// stream order) and its index of match candidates.
#include <stdint.h>
#include <string.h>

#include <vector>

namespace solid_coding {

const unsigned kHashBits = 24;

inline uint32_t Hash4(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Length of the common run of a and b, at most `limit`.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit)
{
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y)
            return n + (uint32_t)(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// No position: the mark before each group of positions in Text::sorted.
const uint32_t kNone = 0xFFFFFFFFu;

// The text and its positions grouped by the hash of their first four bytes,
// each group in ascending order after a kNone mark, shared read-only by every
// thread once built. A position's candidates, the earlier positions with its
// hash from the nearest back, then lie side by side in memory, so a search
// reads them in one sweep rather than hopping from position to position
// across the text.
struct Text {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> sorted;  // every position with four bytes, by hash, then position
    // rank[i - rankFrom]: the index in `sorted` of position i, for the
    // positions from rankFrom on, the ones whose matches are searched.
    std::vector<uint32_t> rank;
    uint32_t rankFrom = 0;
    // The bytes indexed, and matched, are those before `end`.
    uint32_t end = 0;
    // The farthest back a match may reach.
    uint32_t window = 0xFFFFFFFFu;

    // Builds the index on up to `jobs` threads, each taking a share of the
    // hashes (then of `sorted`): the same index for any number.
    // Indexes the bytes before `indexedEnd` (all of them when it is past the
    // last), the positions from `searchedFrom` on to be searched.
    void Index(unsigned jobs, uint32_t searchedFrom = 0, uint32_t indexedEnd = 0xFFFFFFFFu);
    // Where position `at` (rankFrom or later) lies in `sorted`.
    const uint32_t* Place(uint32_t at) const { return &sorted[rank[at - rankFrom]]; }
};

}  // namespace solid_coding
