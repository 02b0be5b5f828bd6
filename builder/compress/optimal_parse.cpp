#include "builder/compress/optimal_parse.h"

#include <algorithm>
#include <stdint.h>

namespace {

const uint64_t kInfinity = ~uint64_t(0) / 2;
const int64_t kRelativeInfinity = INT64_MAX / 2;
const uint32_t kNoStretch = 0xFFFFFFFFu;
const unsigned kCostRing = 32;  // > BLOCK_MAX_MATCH: costs of positions a match can still reach

// Literal stretches are tracked by the phase of their start modulo 63: the
// stretches of one phase pay their run headers at the same positions, so only
// the cheapest of each phase can matter. A literal at position j charges every
// phase its symbol width and the phase j mod 63 one run header.
struct StretchPhases {
    // Costs relative to `base` (which grows by the symbol width per literal),
    // so a literal updates one phase instead of 63. They can go negative.
    int64_t cost[BLOCK_MAX_RUN];
    uint32_t start[BLOCK_MAX_RUN];
    int64_t base = 0;
    unsigned cheapest = 0;

    StretchPhases()
    {
        std::fill(cost, cost + BLOCK_MAX_RUN, kRelativeInfinity);
        std::fill(start, start + BLOCK_MAX_RUN, kNoStretch);
    }
    uint64_t Actual(unsigned phase) const
    {
        return cost[phase] >= kRelativeInfinity ? kInfinity : uint64_t(cost[phase] + base);
    }
    uint64_t Cheapest() const { return Actual(cheapest); }

    // Adds the literal at position j; afterMatch is the cost of the bytes before j
    // when they end with a match (or j is 0), so a new stretch may start at j.
    void AddLiteral(uint32_t j, uint64_t afterMatch, unsigned width)
    {
        unsigned phase = j % BLOCK_MAX_RUN;
        uint64_t best = Actual(phase);
        if (afterMatch < best) {
            best = afterMatch;
            start[phase] = j;
        }
        base += width;
        cost[phase] = best >= kInfinity ? kRelativeInfinity
                                        : int64_t(best + BLOCK_RUN_HEADER_BITS + width) - base;
        if (cost[phase] <= cost[cheapest]) {
            cheapest = phase;
        } else if (phase == cheapest) {
            for (unsigned i = 0; i < BLOCK_MAX_RUN; ++i)
                if (cost[i] < cost[cheapest])
                    cheapest = i;
        }
    }
};

}  // namespace

std::vector<ParseStep> OptimalParse(const LongestMatches& matches, size_t begin, size_t end,
                                    unsigned symbolWidth)
{
    // Positions below count from `begin`; matches are looked up at begin + j.
    size_t n = end - begin;
    // Per position: the length of the cheapest match ending there, and the start
    // of the literal stretch ending there when that is cheaper than any match.
    // Kept from call to call: fresh pages cost more than the parse itself.
    static thread_local std::vector<uint8_t> matchEnding;
    static thread_local std::vector<uint32_t> stretchEnding;
    matchEnding.assign(n + 1, 0);
    stretchEnding.assign(n + 1, kNoStretch);
    uint64_t afterMatch[kCostRing];
    std::fill(afterMatch, afterMatch + kCostRing, kInfinity);
    afterMatch[0] = 0;
    StretchPhases stretches;

    for (size_t j = 0;; ++j) {
        uint64_t& slot = afterMatch[j % kCostRing];
        uint64_t viaMatch = slot;
        slot = kInfinity;
        uint64_t viaLiterals = stretches.Cheapest();
        uint64_t best = viaMatch;
        if (viaLiterals < viaMatch) {
            best = viaLiterals;
            stretchEnding[j] = stretches.start[stretches.cheapest];
        }
        if (j == n)
            break;
        unsigned longest = matches.length[begin + j];
        for (unsigned len = BLOCK_MIN_MATCH; len <= longest; ++len) {
            uint64_t& target = afterMatch[(j + len) % kCostRing];
            if (best + BLOCK_MATCH_ITEM_BITS < target) {
                target = best + BLOCK_MATCH_ITEM_BITS;
                matchEnding[j + len] = uint8_t(len);
            }
        }
        stretches.AddLiteral(uint32_t(j), viaMatch, symbolWidth);
    }

    std::vector<ParseStep> steps;
    size_t j = n;
    bool mustEndWithMatch = false;  // the bytes before a stretch end with a match
    while (j > 0) {
        if (!mustEndWithMatch && stretchEnding[j] != kNoStretch) {
            uint32_t s = stretchEnding[j];
            steps.push_back({uint32_t(j - s), 0});
            j = s;
            mustEndWithMatch = true;
            continue;
        }
        unsigned len = matchEnding[j];
        steps.push_back({len, matches.distance[begin + j - len]});
        j -= len;
        mustEndWithMatch = false;
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}
