#include "builder/compress/match_finder.h"

#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "builder/compress/block_format.h"
#include "builder/compress/match_window.h"

namespace {

const unsigned kHashBits = 16;
// The farthest distance that still caps a match's length: the distances from
// BLOCK_MIN_MATCH up to here are tried one by one, never through the tree.
const unsigned kShortReach = BLOCK_MAX_MATCH - 1;
// Their candidate mask: bit kShortReach - d for distance d.
const uint32_t kShortDistances = (1u << (kShortReach - BLOCK_MIN_MATCH + 1)) - 1;

// Common prefix length of a and b, at most cap bytes (all of which are
// readable in both). Eight bytes a step while that many remain.
inline __attribute__((always_inline)) unsigned CommonPrefix(const uint8_t* a, const uint8_t* b,
                                                            unsigned start, unsigned cap)
{
    unsigned len = start;
    while (len + 8 <= cap) {
        uint64_t x, y;
        memcpy(&x, a + len, 8);
        memcpy(&y, b + len, 8);
        if (uint64_t diff = x ^ y)
            return len + unsigned(__builtin_ctzll(diff) >> 3);
        len += 8;
    }
    while (len < cap && a[len] == b[len])
        ++len;
    return len;
}

void OfferShortDistance(const uint8_t* data, size_t p, size_t d, unsigned keyLen, unsigned& bestLen,
                        uint32_t& bestDist)
{
    unsigned cap = keyLen < d ? keyLen : unsigned(d);
    unsigned len = CommonPrefix(data + p - d, data + p, 4, cap);
    if (len > bestLen) {
        bestLen = len;
        bestDist = uint32_t(d);
    }
}

// Bit kShortReach - d is set for every distance d from 4 to 18 whose first
// four bytes agree with those at p (p >= 18): sixteen distances a compare.
uint32_t ShortDistanceCandidates(const uint8_t* data, size_t p)
{
#if defined(__SSE2__)
    static_assert(kShortReach + 1 - 16 <= BLOCK_MIN_MATCH, "16 lanes reach every short distance");
    uint32_t mask = kShortDistances;  // drops the lanes below BLOCK_MIN_MATCH
    for (unsigned i = 0; i < 4; ++i) {
        __m128i window =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p - kShortReach + i));
        mask &=
            uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(window, _mm_set1_epi8(char(data[p + i])))));
    }
    return mask;
#else
    uint32_t mask = 0, head = Load32(data + p);
    for (unsigned d = BLOCK_MIN_MATCH; d <= kShortReach; ++d)
        if (Load32(data + p - d) == head)
            mask |= 1u << (kShortReach - d);
    return mask;
#endif
}

// Distances below 19 limit the length to the distance itself, so they are
// tried one by one; the tree below only ever holds positions 19 or more back.
void FindShortDistanceMatch(const uint8_t* data, size_t p, unsigned keyLen, unsigned& bestLen,
                            uint32_t& bestDist)
{
    if (p < kShortReach) {
        uint32_t head = Load32(data + p);
        for (size_t d = p; d >= BLOCK_MIN_MATCH && d > bestLen; --d)
            if (Load32(data + p - d) == head)
                OfferShortDistance(data, p, d, keyLen, bestLen, bestDist);
        return;
    }
    // Longest distance first: a distance no longer than the best length cannot beat it.
    for (uint32_t mask = ShortDistanceCandidates(data, p); mask != 0; mask &= mask - 1) {
        size_t d = kShortReach - unsigned(__builtin_ctz(mask));
        if (d <= bestLen)
            break;
        OfferShortDistance(data, p, d, keyLen, bestLen, bestDist);
    }
}

// Binary search trees of 19-byte strings, one per hash bucket of their first
// four bytes, with the newest position at the root (as in LZMA's bt4). Each
// node's subtrees hold only older positions, so the first node that has left
// the window cuts everything below it. Strings equal in all 19 bytes keep only
// the newest, which is as good a match source as any older copy.
struct MatchTree {
    const uint8_t* data;
    size_t n;
    std::vector<uint32_t>& head;
    std::vector<uint32_t>& son;  // [2*slot] smaller strings, [2*slot+1] larger

    MatchTree(const uint8_t* d, size_t size, std::vector<uint32_t>& headStorage,
              std::vector<uint32_t>& sonStorage)
        : data(d), n(size), head(headStorage), son(sonStorage)
    {
        head.assign(size_t(1) << kHashBits, kNil);
        son.assign(2 * (kWindowMask + 1), kNil);
    }

    static bool Expired(uint32_t node, size_t now)
    {
        return node == kNil || now - node > BLOCK_MAX_DISTANCE;
    }

    // Adds position q, whose 19 bytes all lie inside the data. `now` is the
    // position being matched; nodes too old for it are dropped for good.
    // visit(node, common prefix length) sees every string on the path.
    void Insert(size_t q, size_t now)
    {
        Insert(q, now, [](uint32_t, unsigned) {});
    }

    template <typename Visit> void Insert(size_t q, size_t now, Visit&& visit)
    {
        const uint8_t* key = data + q;
        uint32_t h = Hash4(key, kHashBits);
        uint32_t cur = head[h];
        head[h] = uint32_t(q);
        uint32_t* smaller = &son[2 * (q & kWindowMask)];
        uint32_t* larger = smaller + 1;
        unsigned lenSmaller = 0, lenLarger = 0;
        for (;;) {
            if (Expired(cur, now)) {
                *smaller = *larger = kNil;
                return;
            }
            uint32_t* pair = &son[2 * (cur & kWindowMask)];
            const uint8_t* candidate = data + cur;
            unsigned len = CommonPrefix(
                candidate, key, lenSmaller < lenLarger ? lenSmaller : lenLarger, BLOCK_MAX_MATCH);
            visit(cur, len);
            if (len == BLOCK_MAX_MATCH) {  // same string: the new node takes its place
                *smaller = pair[0];
                *larger = pair[1];
                return;
            }
            if (candidate[len] < key[len]) {
                *smaller = cur;
                smaller = &pair[1];
                cur = *smaller;
                lenSmaller = len;
            } else {
                *larger = cur;
                larger = &pair[0];
                cur = *larger;
                lenLarger = len;
            }
        }
    }

    // Longest common prefix with any stored string, following the search path
    // (the closest strings in sort order lie on it). Does not change the tree.
    void Query(size_t p, unsigned keyLen, unsigned& bestLen, uint32_t& bestDist) const
    {
        const uint8_t* key = data + p;
        uint32_t cur = head[Hash4(key, kHashBits)];
        unsigned lenSmaller = 0, lenLarger = 0;
        while (!Expired(cur, p)) {
            const uint8_t* candidate = data + cur;
            unsigned len = CommonPrefix(candidate, key,
                                        lenSmaller < lenLarger ? lenSmaller : lenLarger, keyLen);
            if (len > bestLen) {
                bestLen = len;
                bestDist = uint32_t(p - cur);
            }
            if (len == keyLen)
                return;
            const uint32_t* pair = &son[2 * (cur & kWindowMask)];
            if (candidate[len] < key[len]) {
                cur = pair[1];
                lenSmaller = len;
            } else {
                cur = pair[0];
                lenLarger = len;
            }
        }
    }
};

// One walk a byte: position q is matched and inserted in the same walk, at
// once rather than 19 bytes late, so the tree also holds the 18 positions just
// before q. Those give at most their distance; the exact short-distance check
// covers them. What they can do is take the place on the search path of an
// equally long string farther back (only strings adjacent in sort order are
// sure to be visited). Then the close string's own far source, remembered per
// position, stands in: it agrees with q for as long as the close string does.
// That recovers nearly every such case; the few it misses cost the parse well
// under 0.1%.
struct SinglePassTree {
    const uint8_t* data;
    MatchTree tree;
    std::vector<uint32_t>& source;  // per window slot: the far source found for that position
    std::vector<uint32_t>& stored;  // per window slot: the inserted position holding its string

    SinglePassTree(const uint8_t* d, size_t n, std::vector<uint32_t>& head,
                   std::vector<uint32_t>& son, std::vector<uint32_t>& sourceStorage,
                   std::vector<uint32_t>& storedStorage)
        : data(d), tree(d, n, head, son), source(sourceStorage), stored(storedStorage)
    {
        source.assign(kWindowMask + 1, kNil);
        stored.assign(kWindowMask + 1, kNil);
    }

    // Longest match so far at distance >= 19 (these need no distance cap).
    struct Far {
        unsigned len = 0;
        uint32_t pos = kNil;
        void Offer(uint32_t candidate, unsigned candidateLen)
        {
            if (candidateLen > len) {
                len = candidateLen;
                pos = candidate;
            }
        }
    };

    // Inserts q (19 bytes readable) and offers every far string on its path.
    // Returns the position to remember as q's source.
    uint32_t InsertAndMatch(size_t q, Far& far)
    {
        stored[q & kWindowMask] = uint32_t(q);
        unsigned closeLen = 0;
        uint32_t close = kNil;
        tree.Insert(q, q, [&](uint32_t node, unsigned len) {
            if (q - node >= BLOCK_MAX_MATCH) {
                far.Offer(node, len);
            } else if (len > closeLen) {
                closeLen = len;
                close = node;
            }
        });
        if (closeLen <= far.len)
            return far.pos;
        uint32_t stand = source[close & kWindowMask];
        OfferPosition(stand, q, BLOCK_MAX_MATCH, far);
        // A close copy usually means a period: its first multiple of 19 or more.
        size_t period = q - close;
        size_t multiple = (BLOCK_MAX_MATCH + period - 1) / period * period;
        if (multiple <= q)
            OfferPosition(uint32_t(q - multiple), q, BLOCK_MAX_MATCH, far);
        if (closeLen < BLOCK_MAX_MATCH || far.len == BLOCK_MAX_MATCH)
            return far.pos;
        // q replaced a close copy of its string and no far copy turned up: the
        // oldest copy in the window is what later positions can stand on.
        bool standIsCopy =
            !MatchTree::Expired(stand, q) &&
            CommonPrefix(data + stand, data + q, 0, BLOCK_MAX_MATCH) == BLOCK_MAX_MATCH;
        return standIsCopy ? stand : close;
    }

    void OfferPosition(uint32_t candidate, size_t q, unsigned keyLen, Far& far) const
    {
        if (MatchTree::Expired(candidate, q) || q - candidate < BLOCK_MAX_MATCH)
            return;
        far.Offer(candidate, CommonPrefix(data + candidate, data + q, 0, keyLen));
    }
};

void Reset(LongestMatches& m, size_t n)
{
    m.length.assign(n, 0);
    m.distance.assign(n, 0);
}

}  // namespace

void FindLongestMatches(const uint8_t* data, size_t n, LongestMatches& result)
{
    Reset(result, n);
    static thread_local std::vector<uint32_t> head, son;
    MatchTree tree(data, n, head, son);
    uint32_t lastDist = 0;
    for (size_t p = 0; p < n; ++p) {
        // Position p - 19 becomes a candidate now: from here on its distance is >= 19.
        if (p >= BLOCK_MAX_MATCH)
            tree.Insert(p - BLOCK_MAX_MATCH, p);
        size_t left = n - p;
        unsigned keyLen = left < BLOCK_MAX_MATCH ? unsigned(left) : BLOCK_MAX_MATCH;
        if (keyLen < BLOCK_MIN_MATCH)
            continue;
        unsigned bestLen = 0;
        uint32_t bestDist = 0;
        // Inside a long repeat the previous source usually still gives the
        // longest length there is; only then is the tree walk skipped.
        if (lastDist >= keyLen && lastDist <= p && lastDist <= BLOCK_MAX_DISTANCE &&
            CommonPrefix(data + p - lastDist, data + p, 0, keyLen) == keyLen) {
            bestLen = keyLen;
            bestDist = lastDist;
        } else {
            tree.Query(p, keyLen, bestLen, bestDist);
            if (bestLen < keyLen)
                FindShortDistanceMatch(data, p, keyLen, bestLen, bestDist);
        }
        lastDist = bestDist;
        if (bestLen >= BLOCK_MIN_MATCH) {
            result.length[p] = uint8_t(bestLen);
            result.distance[p] = uint16_t(bestDist);
        }
    }
}

void FindNearLongestMatches(const uint8_t* data, size_t n, LongestMatches& result)
{
    Reset(result, n);
    static thread_local std::vector<uint32_t> head, son, source, stored;
    SinglePassTree tree(data, n, head, son, source, stored);
    // A position inside a 19-byte repeat is left out of the tree when the
    // string it repeats is stored not too far back: the tree then keeps that
    // older copy, which serves later matches as well as long as it stays in
    // the window. The bound keeps such copies from going stale.
    const uint32_t kStaleCopy = 4096;
    size_t treeEnd =
        n >= BLOCK_MAX_MATCH ? n - BLOCK_MAX_MATCH + 1 : 0;  // positions with 19 bytes ahead
    uint32_t lastDist = 0;
    for (size_t q = 0; q < n; ++q) {
        size_t left = n - q;
        unsigned keyLen = left < BLOCK_MAX_MATCH ? unsigned(left) : BLOCK_MAX_MATCH;
        if (keyLen < BLOCK_MIN_MATCH)
            break;  // the tail: no room for a match
        // The previous match shifted by one byte: usually as long as any.
        unsigned repeat = 0;
        uint32_t copy = kNil;
        if (lastDist != 0) {
            repeat = CommonPrefix(data + q - lastDist, data + q, 0,
                                  keyLen < lastDist ? keyLen : lastDist);
            copy = stored[(q - lastDist) & kWindowMask];
        }
        SinglePassTree::Far far;
        if (lastDist >= BLOCK_MAX_MATCH)
            far.Offer(uint32_t(q - lastDist), repeat);
        bool skip =
            repeat == BLOCK_MAX_MATCH && !MatchTree::Expired(copy, q) && q - copy <= kStaleCopy;
        uint32_t remember = kNil;
        if (q < treeEnd && !skip) {
            remember = tree.InsertAndMatch(q, far);
        } else {
            stored[q & kWindowMask] = q < treeEnd ? copy : kNil;
            // The last 18 positions are not inserted; few enough to try every distance.
            if (q >= treeEnd)
                for (size_t d = BLOCK_MAX_MATCH;
                     d <= q && d <= BLOCK_MAX_DISTANCE && far.len < keyLen; ++d)
                    tree.OfferPosition(uint32_t(q - d), q, keyLen, far);
            remember = far.pos;
        }
        source[q & kWindowMask] = remember;
        unsigned bestLen = far.len;
        uint32_t bestDist = far.pos == kNil ? 0 : uint32_t(q - far.pos);
        if (repeat > bestLen) {
            bestLen = repeat;
            bestDist = lastDist;
        }
        if (bestLen < keyLen)
            FindShortDistanceMatch(data, q, keyLen, bestLen, bestDist);
        if (bestLen < BLOCK_MIN_MATCH) {
            lastDist = 0;
            continue;
        }
        lastDist = bestDist;
        result.length[q] = uint8_t(bestLen);
        result.distance[q] = uint16_t(bestDist);
    }
}

void FindLongestMatchesExhaustive(const uint8_t* data, size_t n, LongestMatches& result)
{
    Reset(result, n);
    for (size_t p = 0; p < n; ++p) {
        size_t left = n - p;
        unsigned keyLen = left < BLOCK_MAX_MATCH ? unsigned(left) : BLOCK_MAX_MATCH;
        unsigned bestLen = 0;
        uint32_t bestDist = 0;
        size_t maxD = p < BLOCK_MAX_DISTANCE ? p : BLOCK_MAX_DISTANCE;
        for (size_t d = BLOCK_MIN_MATCH; d <= maxD && bestLen < keyLen; ++d) {
            unsigned cap = keyLen < d ? keyLen : unsigned(d);
            unsigned len = CommonPrefix(data + p - d, data + p, 0, cap);
            if (len > bestLen) {
                bestLen = len;
                bestDist = uint32_t(d);
            }
        }
        if (bestLen >= BLOCK_MIN_MATCH) {
            result.length[p] = uint8_t(bestLen);
            result.distance[p] = uint16_t(bestDist);
        }
    }
}
