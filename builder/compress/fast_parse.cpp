/*
 * Splits the bytes into literal stretches and matches in one forward pass. Hash chains link
 * earlier positions whose next four bytes hash alike, newest first, and the parse looks up the
 * match at the next byte before settling on the current one. Positions must be inserted in
 * ascending order, and each is looked up before its own insertion. The returned steps add up to
 * end - begin bytes.
 */
#include "builder/compress/fast_parse.h"

#include "builder/compress/match_window.h"

namespace {

const unsigned kHashBits = 15;
const unsigned kChainDepth = 24;

struct Match {
    unsigned length = 0;
    uint32_t distance = 0;
};

struct HashChains {
    const uint8_t* data;
    size_t n;
    std::vector<uint32_t> head;
    std::vector<uint32_t> prev;

    HashChains(const uint8_t* d, size_t size)
        : data(d), n(size), head(size_t(1) << kHashBits, kNil), prev(kWindowMask + 1, kNil)
    {
    }

    void Insert(size_t p)
    {
        if (p + 4 > n)
            return;
        uint32_t h = Hash4(data + p, kHashBits);
        prev[p & kWindowMask] = head[h];
        head[h] = uint32_t(p);
    }

    // Longest valid match at p among the most recent candidates (p itself not yet inserted).
    Match Find(size_t p) const
    {
        Match best;
        size_t left = n - p;
        unsigned keyLen = left < BLOCK_MAX_MATCH ? unsigned(left) : BLOCK_MAX_MATCH;
        if (keyLen < BLOCK_MIN_MATCH)
            return best;
        uint32_t cur = head[Hash4(data + p, kHashBits)];
        for (unsigned depth = 0; depth < kChainDepth; ++depth) {
            // The distance is tested before the prev slot is read, because slots are reused once
            // their positions leave the window.
            if (cur == kNil || p - cur > BLOCK_MAX_DISTANCE)
                break;
            size_t d = p - cur;
            // A copy may not overlap its source: at distance 5 the length stops at 5.
            unsigned cap = d < keyLen ? unsigned(d) : keyLen;
            // A longer match must agree at index best.length, so this one comparison can rule a
            // candidate out.
            if (cap > best.length && data[cur + best.length] == data[p + best.length]) {
                unsigned len = 0;
                while (len < cap && data[cur + len] == data[p + len])
                    ++len;
                if (len > best.length) {
                    best.length = len;
                    best.distance = uint32_t(d);
                    if (len == keyLen)
                        break;
                }
            }
            cur = prev[cur & kWindowMask];
        }
        if (best.length < BLOCK_MIN_MATCH)
            best.length = 0;
        return best;
    }
};

}  // namespace

std::vector<ParseStep> FastParse(const uint8_t* data, size_t begin, size_t end,
                                 unsigned symbolWidth)
{
    // A match pays off when its 20 bits undercut the literals it replaces,
    // counting each literal's share of a run header.
    auto worthIt = [&](const Match& m) {
        // Both sides are scaled by the run length to stay in integers. At width 4, with 7 header
        // bits per 63 literals, length 4 gives 4 * 259 = 1036, short of 20 * 63 = 1260; length 5
        // gives 1295 and pays.
        return m.length >= BLOCK_MIN_MATCH &&
               m.length * (symbolWidth * BLOCK_MAX_RUN + BLOCK_RUN_HEADER_BITS) >
                   BLOCK_MATCH_ITEM_BITS * BLOCK_MAX_RUN;
    };
    std::vector<ParseStep> steps;
    HashChains chains(data, end);
    for (size_t h = begin > kWindowMask ? begin - kWindowMask : 0; h < begin; ++h)
        chains.Insert(h);
    uint32_t literals = 0;
    auto flushLiterals = [&]() {
        if (literals)
            steps.push_back({literals, 0});
        literals = 0;
    };
    size_t p = begin;
    Match pending = chains.Find(p);
    while (p < end) {
        Match here = pending;
        chains.Insert(p);
        pending = p + 1 < end ? chains.Find(p + 1) : Match();
        // A strictly longer match one byte on turns this byte into a literal; on a tie the earlier
        // match is taken.
        if (!worthIt(here) || pending.length > here.length) {
            ++literals;
            ++p;
            continue;
        }
        flushLiterals();
        steps.push_back({here.length, uint16_t(here.distance)});
        // The bytes a match covers become sources for later matches too; p itself is already in
        // the chains.
        for (size_t q = p + 1; q < p + here.length; ++q)
            chains.Insert(q);
        p += here.length;
        if (p < end)
            pending = chains.Find(p);
    }
    flushLiterals();
    return steps;
}
