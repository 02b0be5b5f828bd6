#include "builder/compress/solid_encoder.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <queue>

#include "builder/compress/bit_writer.h"
#include "builder/sys/threads.h"
#include "package/solid_format.h"

namespace {

const unsigned kHashBits = 24;
// Costs are counted in sixteenths of a bit.
const uint32_t kBit = 16;
const uint32_t kInfinite = 0xFFFFFFFFu;
// New distances shorter than this are left to literals and repeats.
const uint32_t kMinNewMatch = 4;

uint32_t Hash4(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Length of the common run of a and b, at most `limit`.
uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit)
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

uint32_t LengthSlot(uint32_t length)
{
    uint32_t slot = 0, base = SOLID_MIN_MATCH;
    while (slot + 1 < SOLID_LENGTH_SLOTS && length >= base + (1u << SolidLengthExtraBits(slot)))
        base += 1u << SolidLengthExtraBits(slot++);
    return slot;
}

uint32_t DistanceSlot(uint32_t distance)
{
    uint32_t below = distance - 1;
    if (below < 4)
        return below;
    uint32_t top = 31 - (uint32_t)__builtin_clz(below);
    return 2 * top + ((below >> (top - 1)) & 1u);
}

// Code lengths (at most SOLID_CODE_BITS) for the symbol counts: Huffman's
// lengths, with the counts halved until the longest fits.
std::vector<uint8_t> CodeLengths(std::vector<uint64_t> counts)
{
    const size_t n = counts.size();
    std::vector<uint8_t> lengths(n, 0);
    // Each array reserved at its full size: for a small chunk, growing them
    // step by step would cost more than the rest of the work.
    std::vector<size_t> used;
    std::vector<uint64_t> weight;
    std::vector<int> parent;
    used.reserve(n);
    weight.reserve(2 * n);
    parent.reserve(2 * n);
    for (;;) {
        used.clear();
        for (size_t s = 0; s < n; ++s)
            if (counts[s])
                used.push_back(s);
        if (used.empty())
            return lengths;
        if (used.size() == 1) {
            lengths[used[0]] = 1;
            return lengths;
        }
        // Nodes: leaves first, then the merged ones.
        weight.clear();
        parent.clear();
        typedef std::pair<uint64_t, int> Item;
        std::vector<Item> items;
        items.reserve(used.size());
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap(
            std::greater<Item>(), std::move(items));
        for (size_t s : used) {
            heap.push({counts[s], (int)weight.size()});
            weight.push_back(counts[s]);
            parent.push_back(-1);
        }
        while (heap.size() > 1) {
            Item a = heap.top();
            heap.pop();
            Item b = heap.top();
            heap.pop();
            int node = (int)weight.size();
            weight.push_back(a.first + b.first);
            parent.push_back(-1);
            parent[a.second] = parent[b.second] = node;
            heap.push({a.first + b.first, node});
        }
        bool fits = true;
        for (size_t i = 0; i < used.size(); ++i) {
            unsigned depth = 0;
            for (int p = (int)i; parent[p] >= 0; p = parent[p])
                ++depth;
            lengths[used[i]] = (uint8_t)depth;
            fits = fits && depth <= SOLID_CODE_BITS;
        }
        if (fits)
            return lengths;
        for (size_t s : used)
            counts[s] = (counts[s] + 1) / 2;
    }
}

// Canonical codes for the lengths, bit-reversed for a least-significant-
// bit-first stream.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths)
{
    uint32_t perLength[SOLID_CODE_BITS + 1] = {}, next[SOLID_CODE_BITS + 1] = {};
    for (uint8_t l : lengths)
        ++perLength[l];
    perLength[0] = 0;
    uint32_t code = 0;
    for (uint32_t l = 1; l <= SOLID_CODE_BITS; ++l) {
        code = (code + perLength[l - 1]) << 1;
        next[l] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s) {
        uint32_t l = lengths[s];
        if (!l)
            continue;
        uint32_t c = next[l]++, reversed = 0;
        for (uint32_t i = 0; i < l; ++i)
            reversed |= ((c >> i) & 1u) << (l - 1 - i);
        codes[s] = reversed;
    }
    return codes;
}

void PutCodeLengths(BitWriter& out, const std::vector<uint8_t>& lengths)
{
    for (size_t s = 0; s < lengths.size();) {
        if (lengths[s] == 0) {
            size_t run = 1;
            while (s + run < lengths.size() && lengths[s + run] == 0 &&
                   run < (1u << SOLID_ZERO_RUN_BITS))
                ++run;
            if (run >= 2) {
                out.Put(SOLID_LENGTH_ZERO_RUN, 4);
                out.Put(uint32_t(run - 1), SOLID_ZERO_RUN_BITS);
                s += run;
                continue;
            }
        }
        out.Put(lengths[s++], 4);
    }
}

struct Token {
    uint32_t length;    // 1: a literal
    uint32_t distance;  // of a match
    uint32_t repeat;    // 0..3: the repeat distance it uses; 4: a new distance
};

struct Match {
    uint32_t length;
    uint32_t distance;
};

// What a parse costs, from the codes of the parse before (or first guesses).
struct Prices {
    uint32_t main[SOLID_MAIN_SYMBOLS];
    uint32_t distance[SOLID_DISTANCE_SYMBOLS];
    // Slot code plus extra bits of the lengths the parse tries one by one;
    // longer ones (taken whole) are priced as they come.
    static const uint32_t kTabled = 512;
    uint32_t length[kTabled];
    uint32_t slotExtra[SOLID_DISTANCE_SLOTS];  // extra bits of each distance slot

    void Finish()
    {
        for (uint32_t slot = 0, l = SOLID_MIN_MATCH; slot < SOLID_LENGTH_SLOTS && l < kTabled;
             ++slot)
            for (uint32_t k = 0; k < (1u << SolidLengthExtraBits(slot)) && l < kTabled; ++k, ++l)
                length[l] = main[256 + slot] + SolidLengthExtraBits(slot) * kBit;
        for (uint32_t s = 0; s < SOLID_DISTANCE_SLOTS; ++s)
            slotExtra[s] = SolidDistanceExtraBits(s) * kBit;
    }
    uint32_t Length(uint32_t l) const
    {
        if (l < kTabled)
            return length[l];
        uint32_t slot = LengthSlot(l);
        return main[256 + slot] + SolidLengthExtraBits(slot) * kBit;
    }
    uint32_t NewDistance(uint32_t distance) const
    {
        uint32_t slot = DistanceSlot(distance);
        return this->distance[SOLID_REPEATS + slot] + slotExtra[slot];
    }
};

void GuessPrices(Prices& p, const uint8_t* data, uint32_t n)
{
    // Literals by their share of the chunk, matches by a plain guess.
    std::vector<uint32_t> counts(256, 0);
    for (uint32_t i = 0; i < n; ++i)
        ++counts[data[i]];
    for (uint32_t s = 0; s < 256; ++s) {
        double share = (counts[s] + 0.5) / (n + 128.0);
        double bits = -__builtin_log2(share);
        p.main[s] = (uint32_t)(std::min(bits, 15.0) * kBit) + kBit;
    }
    for (uint32_t s = 0; s < SOLID_LENGTH_SLOTS; ++s)
        p.main[256 + s] = (4 + s / 4) * kBit;
    for (uint32_t r = 0; r < SOLID_REPEATS; ++r)
        p.distance[r] = (2 + r) * kBit;
    for (uint32_t s = 0; s < SOLID_DISTANCE_SLOTS; ++s)
        p.distance[SOLID_REPEATS + s] = 5 * kBit;
    p.Finish();
}

void PricesFromLengths(Prices& p, const std::vector<uint8_t>& mainLengths,
                       const std::vector<uint8_t>& distanceLengths)
{
    // An unused symbol may still be worth using in the next parse: price it
    // as a long code.
    for (uint32_t s = 0; s < SOLID_MAIN_SYMBOLS; ++s)
        p.main[s] = (mainLengths[s] ? mainLengths[s] : SOLID_CODE_BITS + 2) * kBit;
    for (uint32_t s = 0; s < SOLID_DISTANCE_SYMBOLS; ++s)
        p.distance[s] = (distanceLengths[s] ? distanceLengths[s] : SOLID_CODE_BITS + 2) * kBit;
    p.Finish();
}

// Runs f(0) to f(parts - 1), each on a thread of its own where one starts;
// a part whose thread does not start runs on this one.
template <typename F> void InParts(unsigned parts, F f)
{
    std::vector<BuilderThread> threads;
    std::vector<unsigned> notStarted;
    for (unsigned part = 1; part < parts; ++part) {
        BuilderThread worker([&f, part] { f(part); });
        if (Started(worker))
            threads.push_back(std::move(worker));
        else
            notStarted.push_back(part);
    }
    f(0);
    for (unsigned part : notStarted)
        f(part);
    for (BuilderThread& t : threads)
        t.join();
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
    std::vector<uint32_t> rank;    // rank[i]: i's index in `sorted`

    // Builds the index on up to `jobs` threads, each taking a share of the
    // hashes (then of `sorted`): the same index for any number.
    void Index(unsigned jobs)
    {
        const uint32_t n = (uint32_t)bytes.size();
        // A table about the text's size, up to the fixed 2^24 entries.
        unsigned bits = 12;
        while (bits < kHashBits && (uint64_t(1) << bits) < n)
            ++bits;
        auto hash = [&](uint32_t at) { return Hash4(&bytes[at]) >> (kHashBits - bits); };
        const uint32_t indexed = n >= 4 ? n - 3 : 0;
        const size_t groups = size_t(1) << bits;
        const unsigned parts = std::max(1u, std::min(jobs, 16u));
        auto share = [&](unsigned part, size_t count) { return count * part / parts; };
        // Each group's size; then its end (with room for the mark); then,
        // filling the groups from their ends with the positions from the
        // last, each group's start.
        std::vector<uint32_t> end(groups, 0);
        InParts(parts, [&](unsigned part) {
            const uint32_t low = (uint32_t)share(part, groups),
                           high = (uint32_t)share(part + 1, groups);
            for (uint32_t i = 0; i < indexed; ++i) {
                uint32_t h = hash(i);
                if (h >= low && h < high)
                    ++end[h];
            }
        });
        uint32_t total = 0;
        for (uint32_t& e : end)
            total = e = total + (e ? e + 1 : 0);
        sorted.assign(total, kNone);
        rank.resize(indexed);
        InParts(parts, [&](unsigned part) {
            const uint32_t low = (uint32_t)share(part, groups),
                           high = (uint32_t)share(part + 1, groups);
            for (uint32_t i = indexed; i-- > 0;) {
                uint32_t h = hash(i);
                if (h >= low && h < high)
                    sorted[--end[h]] = i;
            }
        });
        InParts(parts, [&](unsigned part) {
            for (size_t k = share(part, total), high = share(part + 1, total); k < high; ++k)
                if (sorted[k] != kNone)
                    rank[sorted[k]] = (uint32_t)k;
        });
    }

};

struct Chunk {
    uint32_t start, end;  // in the text
    size_t node;
    std::vector<uint8_t> coded;  // head and payload
};

class ChunkParser {
public:
    ChunkParser(const Text& text, const SolidEffort& effort) : text_(text), effort_(effort) {}

    void Code(Chunk& chunk)
    {
        start_ = chunk.start;
        n_ = chunk.end - chunk.start;
        FindMatches();
        std::vector<Token> tokens;
        tokens.reserve(n_);
        Prices prices;
        GuessPrices(prices, &text_.bytes[start_], n_);
        std::vector<uint8_t> mainLengths, distanceLengths;
        for (unsigned pass = 0; pass < std::max(1u, effort_.passes); ++pass) {
            Parse(prices, tokens);
            Lengths(tokens, mainLengths, distanceLengths);
            PricesFromLengths(prices, mainLengths, distanceLengths);
        }
        BitWriter payload;
        payload.bytes.reserve(n_ + 64);
        PutCodeLengths(payload, mainLengths);
        PutCodeLengths(payload, distanceLengths);
        Emit(tokens, mainLengths, distanceLengths, payload);
        std::vector<uint8_t> bytes = payload.Finish();
        bool raw = bytes.size() >= n_;
        chunk.coded.clear();
        chunk.coded.reserve(SOLID_CHUNK_HEAD_BYTES + std::min<size_t>(bytes.size(), n_));
        chunk.coded.push_back(raw ? SOLID_CHUNK_RAW : SOLID_CHUNK_CODED);
        PutU32(chunk.coded, n_);
        PutU32(chunk.coded, raw ? n_ : (uint32_t)bytes.size());
        if (raw)
            chunk.coded.insert(chunk.coded.end(), &text_.bytes[start_], &text_.bytes[start_] + n_);
        else
            chunk.coded.insert(chunk.coded.end(), bytes.begin(), bytes.end());
    }

    static void PutU32(std::vector<uint8_t>& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    }

private:
    // Every position's matches, each longer than the one before; positions
    // inside a match of the nice length are skipped (they get none).
    void FindMatches()
    {
        matchStart_.assign(n_ + 1, 0);
        matches_.clear();
        matches_.reserve(n_);
        const uint8_t* base = text_.bytes.data();
        const uint32_t textEnd = (uint32_t)text_.bytes.size();
        uint32_t skipTo = 0;
        for (uint32_t i = 0; i < n_; ++i) {
            matchStart_[i] = (uint32_t)matches_.size();
            if (i < skipTo)
                continue;
            uint32_t at = start_ + i;
            uint32_t limit = std::min<uint32_t>(n_ - i, SOLID_MAX_MATCH);
            if (limit < kMinNewMatch || at + 4 > textEnd)
                continue;
            uint32_t best = kMinNewMatch - 1;
            unsigned depth = effort_.chainDepth;
            const uint32_t* candidate = &text_.sorted[text_.rank[at]];
            for (uint32_t c; depth > 0 && (c = *--candidate) != kNone; --depth) {
                if (base[c + best] != base[at + best])
                    continue;
                uint32_t length = CommonLength(base + c, base + at, limit);
                if (length > best) {
                    best = length;
                    matches_.push_back({length, at - c});
                    if (length >= effort_.niceLength || length == limit)
                        break;
                }
            }
            if (best >= effort_.niceLength)
                skipTo = i + best;
        }
        matchStart_[n_] = (uint32_t)matches_.size();
    }

    void Relax(uint32_t to, uint32_t price, uint32_t from, const Token& token)
    {
        if (price < price_[to]) {
            price_[to] = price;
            from_[to] = from;
            token_[to] = token;
        }
    }

    void Parse(const Prices& prices, std::vector<Token>& tokens)
    {
        price_.assign(n_ + 1, kInfinite);
        from_.assign(n_ + 1, 0);
        token_.assign(n_ + 1, Token{1, 0, 0});
        repeats_.resize(size_t(n_ + 1) * SOLID_REPEATS);
        price_[0] = 0;
        memcpy(&repeats_[0], SOLID_INITIAL_REPEATS, sizeof SOLID_INITIAL_REPEATS);
        const uint8_t* base = text_.bytes.data();
        uint32_t skipTo = 0;
        for (uint32_t i = 0; i < n_; ++i) {
            if (price_[i] == kInfinite)
                continue;
            // Set this position's repeats from the token that reached it.
            uint32_t* reps = &repeats_[size_t(i) * SOLID_REPEATS];
            if (i > 0) {
                const uint32_t* before = &repeats_[size_t(from_[i]) * SOLID_REPEATS];
                const Token& t = token_[i];
                if (t.length == 1) {
                    memcpy(reps, before, sizeof(uint32_t) * SOLID_REPEATS);
                } else {
                    uint32_t r = t.repeat < SOLID_REPEATS ? t.repeat : SOLID_REPEATS - 1;
                    reps[0] = t.distance;
                    for (uint32_t k = 1; k <= r; ++k)
                        reps[k] = before[k - 1];
                    for (uint32_t k = r + 1; k < SOLID_REPEATS; ++k)
                        reps[k] = before[k];
                }
            }
            if (i < skipTo)
                continue;
            const uint32_t at = start_ + i, here = price_[i];
            Relax(i + 1, here + prices.main[base[at]], i, Token{1, 0, 0});
            const uint32_t limit = std::min<uint32_t>(n_ - i, SOLID_MAX_MATCH);
            uint32_t longestRepeat = 0;
            for (uint32_t r = 0; r < SOLID_REPEATS && limit >= SOLID_MIN_MATCH; ++r) {
                uint32_t d = reps[r];
                if (d > at)
                    continue;
                uint32_t length = CommonLength(base + at - d, base + at, limit);
                if (length < SOLID_MIN_MATCH)
                    continue;
                if (length >= effort_.niceLength) {
                    Relax(i + length, here + prices.distance[r] + prices.Length(length), i,
                          Token{length, d, r});
                    skipTo = std::max(skipTo, i + length);
                    longestRepeat = length;
                    continue;
                }
                uint32_t repeatPrice = here + prices.distance[r];
                for (uint32_t l = SOLID_MIN_MATCH; l <= length; ++l)
                    Relax(i + l, repeatPrice + prices.Length(l), i, Token{l, d, r});
                longestRepeat = std::max(longestRepeat, length);
            }
            uint32_t shortest = kMinNewMatch;
            for (uint32_t m = matchStart_[i]; m < matchStart_[i + 1]; ++m) {
                const Match& match = matches_[m];
                uint32_t matchPrice = here + prices.NewDistance(match.distance);
                if (match.length >= effort_.niceLength) {
                    Relax(i + match.length, matchPrice + prices.Length(match.length), i,
                          Token{match.length, match.distance, SOLID_REPEATS});
                    skipTo = std::max(skipTo, i + match.length);
                    break;
                }
                for (uint32_t l = shortest; l <= match.length; ++l)
                    Relax(i + l, matchPrice + prices.Length(l), i,
                          Token{l, match.distance, SOLID_REPEATS});
                shortest = match.length + 1;
            }
            (void)longestRepeat;
        }
        tokens.clear();
        for (uint32_t at = n_; at > 0; at = from_[at])
            tokens.push_back(token_[at]);
        std::reverse(tokens.begin(), tokens.end());
        // A new distance that equals a repeat is coded as that repeat.
        uint32_t reps[SOLID_REPEATS];
        memcpy(reps, SOLID_INITIAL_REPEATS, sizeof reps);
        for (Token& t : tokens) {
            if (t.length == 1)
                continue;
            uint32_t r = 0;
            while (r < SOLID_REPEATS && reps[r] != t.distance)
                ++r;
            t.repeat = r;
            if (r == SOLID_REPEATS)
                r = SOLID_REPEATS - 1;
            for (; r > 0; --r)
                reps[r] = reps[r - 1];
            reps[0] = t.distance;
        }
    }

    void Lengths(const std::vector<Token>& tokens, std::vector<uint8_t>& mainLengths,
                 std::vector<uint8_t>& distanceLengths)
    {
        std::vector<uint64_t> main(SOLID_MAIN_SYMBOLS, 0), distance(SOLID_DISTANCE_SYMBOLS, 0);
        uint32_t at = start_;
        for (const Token& t : tokens) {
            if (t.length == 1) {
                ++main[text_.bytes[at]];
            } else {
                ++main[256 + LengthSlot(t.length)];
                ++distance[t.repeat < SOLID_REPEATS ? t.repeat
                                                    : SOLID_REPEATS + DistanceSlot(t.distance)];
            }
            at += t.length;
        }
        mainLengths = CodeLengths(main);
        distanceLengths = CodeLengths(distance);
    }

    void Emit(const std::vector<Token>& tokens, const std::vector<uint8_t>& mainLengths,
              const std::vector<uint8_t>& distanceLengths, BitWriter& out)
    {
        std::vector<uint32_t> mainCodes = CanonicalCodes(mainLengths);
        std::vector<uint32_t> distanceCodes = CanonicalCodes(distanceLengths);
        uint32_t at = start_;
        for (const Token& t : tokens) {
            if (t.length == 1) {
                uint8_t byte = text_.bytes[at];
                out.Put(mainCodes[byte], mainLengths[byte]);
            } else {
                uint32_t slot = LengthSlot(t.length);
                out.Put(mainCodes[256 + slot], mainLengths[256 + slot]);
                out.Put(t.length - SolidLengthBase(slot), SolidLengthExtraBits(slot));
                if (t.repeat < SOLID_REPEATS) {
                    out.Put(distanceCodes[t.repeat], distanceLengths[t.repeat]);
                } else {
                    uint32_t dslot = DistanceSlot(t.distance);
                    uint32_t symbol = SOLID_REPEATS + dslot;
                    out.Put(distanceCodes[symbol], distanceLengths[symbol]);
                    out.Put(t.distance - 1 - SolidDistanceBase(dslot),
                            SolidDistanceExtraBits(dslot));
                }
            }
            at += t.length;
        }
    }

    const Text& text_;
    SolidEffort effort_;
    uint32_t start_ = 0, n_ = 0;
    std::vector<uint32_t> matchStart_;
    std::vector<Match> matches_;
    std::vector<uint32_t> price_, from_, repeats_;
    std::vector<Token> token_;
};

}  // namespace

SolidEffort SolidEffortBest()
{
    return SolidEffort{48, 128, 2};
}

SolidEffort SolidEffortFast()
{
    return SolidEffort{8, 32, 1};
}

std::vector<std::vector<uint8_t>> EncodeSolidBlocks(const std::vector<const std::vector<uint8_t>*>& nodes,
                                                    const SolidEffort& effort, unsigned jobs)
{
    Text text;
    std::vector<Chunk> chunks;
    size_t total = 0;
    for (const std::vector<uint8_t>* node : nodes)
        total += node->size();
    text.bytes.reserve(total + 8);
    for (size_t k = 0; k < nodes.size(); ++k) {
        uint32_t start = (uint32_t)text.bytes.size();
        text.bytes.insert(text.bytes.end(), nodes[k]->begin(), nodes[k]->end());
        for (uint32_t at = start; at < text.bytes.size(); at += SOLID_CHUNK_LIMIT)
            chunks.push_back(Chunk{at,
                                   std::min<uint32_t>(at + SOLID_CHUNK_LIMIT,
                                                      (uint32_t)text.bytes.size()),
                                   k,
                                   {}});
    }
    text.Index(jobs);

    // Each thread takes the next chunk not yet taken.
    std::atomic<size_t> next{0};
    InParts((unsigned)std::max<size_t>(1, std::min<size_t>(jobs, chunks.size())), [&](unsigned) {
        ChunkParser parser(text, effort);
        for (size_t i; (i = next++) < chunks.size();)
            parser.Code(chunks[i]);
    });

    std::vector<std::vector<uint8_t>> blocks(nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) {
        std::vector<uint8_t>& block = blocks[k];
        block.assign(SOLID_ZERO_BYTES, 0);
        block.insert(block.end(), SOLID_TAG, SOLID_TAG + sizeof SOLID_TAG);
        block.push_back((uint8_t)SOLID_VERSION);
        ChunkParser::PutU32(block, (uint32_t)nodes[k]->size());
    }
    for (Chunk& c : chunks) {
        blocks[c.node].insert(blocks[c.node].end(), c.coded.begin(), c.coded.end());
        std::vector<uint8_t>().swap(c.coded);
    }
    return blocks;
}
