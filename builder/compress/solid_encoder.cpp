#include "builder/compress/solid_encoder.h"

#include <string.h>

#include <algorithm>
#include <atomic>

#include "builder/sys/threads.h"
#include "package/solid_format.h"
#include "package/solid_model.h"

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

uint32_t DistanceSlot(uint32_t distance)
{
    uint32_t below = distance - 1;
    if (below < 4)
        return below;
    uint32_t top = 31 - (uint32_t)__builtin_clz(below);
    return 2 * top + ((below >> (top - 1)) & 1u);
}

// The long-value bucket k of a length value above the short ones.
uint32_t LongBucket(uint32_t value)
{
    return 31 - (uint32_t)__builtin_clz(value - SOLID_LONG_VALUE_BASE);
}

struct Token {
    uint32_t length;    // 1: a literal (distance 0) or a short repeat
    uint32_t distance;  // of a match
    uint32_t repeat;    // 0..3: the repeat distance it uses; 4: a new distance
};

bool IsLiteral(const Token& t)
{
    return t.length == 1 && t.distance == 0;
}

struct Match {
    uint32_t length;
    uint32_t distance;
};

// How often each model saw each symbol in a parse.
struct Statistics {
    uint32_t kind[SOLID_STATES][SOLID_KIND_SYMBOLS];
    uint32_t literalLow[2][SOLID_NIBBLE_SYMBOLS][SOLID_NIBBLE_SYMBOLS];
    uint32_t length[SOLID_LENGTH_CONTEXTS][SOLID_LENGTH_SYMBOLS];
    uint32_t longLength[SOLID_LENGTH_CONTEXTS][SOLID_LONG_LENGTH_SYMBOLS];
    uint32_t distance[SOLID_DISTANCE_CONTEXTS][SOLID_DISTANCE_SLOTS];
};

// The symbols of a parse, in the order the decoder reads them, handed to a
// sink that counts them or codes them.
template <typename Sink>
void Steps(const uint8_t* text, uint32_t at, const std::vector<Token>& tokens, Sink& sink)
{
    uint32_t state = SOLID_STATE_LITERAL;
    uint32_t reps[SOLID_REPEATS];
    memcpy(reps, SOLID_INITIAL_REPEATS, sizeof reps);
    auto lengthValue = [&](uint32_t context, uint32_t value) {
        if (value < SOLID_SHORT_VALUES) {
            sink.Length(context, value);
            return;
        }
        uint32_t k = LongBucket(value);
        sink.Length(context, SOLID_SHORT_VALUES);
        sink.LongLength(context, k);
        sink.Raw(value - SOLID_LONG_VALUE_BASE - (1u << k), k);
    };
    for (const Token& t : tokens) {
        if (IsLiteral(t)) {
            uint32_t delta = state == SOLID_STATE_MATCH;
            uint32_t byte = text[at] ^ (delta ? text[at - reps[0]] : 0);
            sink.Kind(state, byte >> 4);
            sink.LiteralLow(delta, byte >> 4, byte & 15);
            state = delta ? SOLID_STATE_LITERAL_AFTER_MATCH : SOLID_STATE_LITERAL;
            at += 1;
            continue;
        }
        if (t.length == 1) {
            sink.Kind(state, SOLID_KIND_SHORT_REPEAT);
        } else if (t.repeat == 0 && t.length < SOLID_LONG_REPEAT0) {
            sink.Kind(state, SOLID_KIND_REPEAT0 + t.length - SOLID_MIN_MATCH);
        } else if (t.repeat == 0) {
            sink.Kind(state, SOLID_KIND_REPEAT0_LONG);
            lengthValue(0, t.length - SOLID_LONG_REPEAT0);
        } else if (t.repeat < SOLID_REPEATS) {
            sink.Kind(state, SOLID_KIND_REPEAT + t.repeat);
            lengthValue(1, t.length - SOLID_MIN_MATCH);
        } else {
            sink.Kind(state, SOLID_KIND_MATCH);
            lengthValue(2, t.length - SOLID_MIN_MATCH);
            uint32_t slot = DistanceSlot(t.distance);
            sink.Distance(SolidDistanceContext(t.length), slot);
            uint32_t extra = t.distance - 1 - SolidDistanceBase(slot);
            uint32_t bits = SolidDistanceExtraBits(slot);
            if (bits > SOLID_RAW_BITS) {
                sink.Raw(extra >> SOLID_RAW_BITS, bits - SOLID_RAW_BITS);
                extra &= (1u << SOLID_RAW_BITS) - 1;
                bits = SOLID_RAW_BITS;
            }
            sink.Raw(extra, bits);
        }
        if (t.length > 1)
            SolidShiftRepeats(reps, t.repeat, t.distance);
        state = SOLID_STATE_MATCH;
        at += t.length;
    }
}

struct CountingSink {
    Statistics& s;
    void Kind(uint32_t state, uint32_t k) { ++s.kind[state][k]; }
    void LiteralLow(uint32_t delta, uint32_t h, uint32_t l) { ++s.literalLow[delta][h][l]; }
    void Length(uint32_t context, uint32_t symbol) { ++s.length[context][symbol]; }
    void LongLength(uint32_t context, uint32_t k) { ++s.longLength[context][k]; }
    void Distance(uint32_t context, uint32_t slot) { ++s.distance[context][slot]; }
    void Raw(uint32_t, uint32_t) {}
};

// One step for the range coder: a share [start, start + size) of 2^bits.
struct Step {
    uint16_t start;
    uint16_t size;
    uint8_t bits;
};

struct CodingSink {
    SolidModels models;
    std::vector<Step> steps;

    template <typename Model> void Put(Model& model, uint32_t symbol)
    {
        uint32_t start = model.Start(symbol);
        steps.push_back(Step{(uint16_t)start, (uint16_t)(model.End(symbol) - start),
                             (uint8_t)SOLID_PROBABILITY_BITS});
        model.Update(symbol);
    }
    void Kind(uint32_t state, uint32_t k) { Put(models.kind[state], k); }
    void LiteralLow(uint32_t delta, uint32_t h, uint32_t l) { Put(models.literalLow[delta][h], l); }
    void Length(uint32_t context, uint32_t symbol) { Put(models.length[context], symbol); }
    void LongLength(uint32_t context, uint32_t k) { Put(models.longLength[context], k); }
    void Distance(uint32_t context, uint32_t slot) { Put(models.distance[context], slot); }
    void Raw(uint32_t value, uint32_t bits)
    {
        if (bits)
            steps.push_back(Step{(uint16_t)value, 1, (uint8_t)bits});
    }

    // The payload: the steps coded last to first into two alternating
    // states, so that the decoder reads them first to last.
    std::vector<uint8_t> Payload() const
    {
        uint32_t x[2] = {SOLID_STATE_LOW, SOLID_STATE_LOW};
        std::vector<uint16_t> words;
        words.reserve(steps.size() / 2 + 4);
        for (size_t i = steps.size(); i-- > 0;) {
            const Step& step = steps[i];
            uint32_t& state = x[i & 1];
            uint64_t limit = (uint64_t)((SOLID_STATE_LOW >> step.bits) << 16) * step.size;
            if (state >= limit) {
                words.push_back((uint16_t)state);
                state >>= 16;
            }
            state = ((state / step.size) << step.bits) + state % step.size + step.start;
        }
        std::vector<uint8_t> payload;
        payload.reserve(SOLID_STATE_BYTES + 2 * words.size());
        for (uint32_t v : x)
            for (int b = 0; b < 4; ++b)
                payload.push_back(uint8_t(v >> (8 * b)));
        for (size_t i = words.size(); i-- > 0;) {
            payload.push_back(uint8_t(words[i]));
            payload.push_back(uint8_t(words[i] >> 8));
        }
        return payload;
    }
};

// What a token costs in a parse, in sixteenths of a bit, from the
// statistics of the parse before (or first guesses).
struct Prices {
    uint32_t kind[SOLID_STATES][SOLID_KIND_SYMBOLS];
    uint32_t literal[SOLID_STATES][256];  // kind and low nibble, of the byte as coded
    // Length values the parse tries one by one; longer ones are priced as
    // they come.
    static const uint32_t kTabled = 512;
    uint32_t value[SOLID_LENGTH_CONTEXTS][kTabled];
    uint32_t shortValue[SOLID_LENGTH_CONTEXTS][SOLID_LENGTH_SYMBOLS];
    uint32_t longValue[SOLID_LENGTH_CONTEXTS][SOLID_LONG_LENGTH_SYMBOLS];
    uint32_t distance[SOLID_DISTANCE_CONTEXTS][SOLID_DISTANCE_SLOTS];  // slot and extra bits

    template <uint32_t N> static void Share(const uint32_t (&counts)[N], uint32_t (&price)[N])
    {
        double total = 0;
        for (uint32_t c : counts)
            total += c + 0.25;
        for (uint32_t s = 0; s < N; ++s)
            price[s] = (uint32_t)(__builtin_log2(total / (counts[s] + 0.25)) * kBit);
    }

    void From(const Statistics& st)
    {
        uint32_t low[2][SOLID_NIBBLE_SYMBOLS][SOLID_NIBBLE_SYMBOLS];
        for (uint32_t d = 0; d < 2; ++d)
            for (uint32_t h = 0; h < SOLID_NIBBLE_SYMBOLS; ++h)
                Share(st.literalLow[d][h], low[d][h]);
        for (uint32_t k = 0; k < SOLID_STATES; ++k) {
            Share(st.kind[k], kind[k]);
            uint32_t d = k == SOLID_STATE_MATCH;
            for (uint32_t b = 0; b < 256; ++b)
                literal[k][b] = kind[k][b >> 4] + low[d][b >> 4][b & 15];
        }
        for (uint32_t c = 0; c < SOLID_LENGTH_CONTEXTS; ++c) {
            Share(st.length[c], shortValue[c]);
            Share(st.longLength[c], longValue[c]);
            for (uint32_t v = 0; v < kTabled; ++v)
                value[c][v] = ValuePrice(c, v);
        }
        for (uint32_t c = 0; c < SOLID_DISTANCE_CONTEXTS; ++c) {
            Share(st.distance[c], distance[c]);
            for (uint32_t s = 0; s < SOLID_DISTANCE_SLOTS; ++s)
                distance[c][s] += SolidDistanceExtraBits(s) * kBit;
        }
    }

    void Guess(const uint8_t* data, uint32_t n)
    {
        // Literals by their share of the chunk, the rest by plain guesses.
        Statistics st;
        memset(&st, 0, sizeof st);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t k = 0; k < SOLID_STATES; ++k) {
                st.kind[k][data[i] >> 4] += 2;
                if (k < 2)
                    ++st.literalLow[k][data[i] >> 4][data[i] & 15];
            }
        uint32_t some = n / 64 + 1;
        for (uint32_t k = 0; k < SOLID_STATES; ++k) {
            st.kind[k][SOLID_KIND_SHORT_REPEAT] = some;
            for (uint32_t l = 0; l < SOLID_REPEAT0_LENGTHS; ++l)
                st.kind[k][SOLID_KIND_REPEAT0 + l] = some;
            for (uint32_t r = 0; r < SOLID_REPEATS; ++r)
                st.kind[k][SOLID_KIND_REPEAT + r] = some;
            st.kind[k][SOLID_KIND_MATCH] = 4 * some;
        }
        for (uint32_t c = 0; c < SOLID_LENGTH_CONTEXTS; ++c) {
            for (uint32_t v = 0; v < SOLID_LENGTH_SYMBOLS; ++v)
                st.length[c][v] = SOLID_LENGTH_SYMBOLS - v;
            for (uint32_t k = 0; k < SOLID_LONG_LENGTH_SYMBOLS; ++k)
                st.longLength[c][k] = SOLID_LONG_LENGTH_SYMBOLS - k;
        }
        for (uint32_t c = 0; c < SOLID_DISTANCE_CONTEXTS; ++c)
            for (uint32_t s = 0; s < SOLID_DISTANCE_SLOTS; ++s)
                st.distance[c][s] = 1;
        From(st);
    }

    uint32_t ValuePrice(uint32_t context, uint32_t v) const
    {
        if (v < SOLID_SHORT_VALUES)
            return shortValue[context][v];
        uint32_t k = LongBucket(v);
        return shortValue[context][SOLID_SHORT_VALUES] + longValue[context][k] + k * kBit;
    }
    uint32_t Value(uint32_t context, uint32_t v) const
    {
        return v < kTabled ? value[context][v] : ValuePrice(context, v);
    }
    // A match of repeat distance r from a state's kind prices.
    uint32_t Repeat(const uint32_t* kinds, uint32_t r, uint32_t length) const
    {
        if (r > 0)
            return kinds[SOLID_KIND_REPEAT + r] + Value(1, length - SOLID_MIN_MATCH);
        if (length < SOLID_LONG_REPEAT0)
            return kinds[SOLID_KIND_REPEAT0 + length - SOLID_MIN_MATCH];
        return kinds[SOLID_KIND_REPEAT0_LONG] + Value(0, length - SOLID_LONG_REPEAT0);
    }
    uint32_t NewMatch(const uint32_t* kinds, uint32_t length, uint32_t d) const
    {
        return kinds[SOLID_KIND_MATCH] + Value(2, length - SOLID_MIN_MATCH) +
               distance[SolidDistanceContext(length)][DistanceSlot(d)];
    }
};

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
        prices.Guess(&text_.bytes[start_], n_);
        for (unsigned pass = 0; pass < std::max(1u, effort_.passes); ++pass) {
            Parse(prices, tokens);
            if (pass + 1 < effort_.passes) {
                Statistics st;
                memset(&st, 0, sizeof st);
                CountingSink counting{st};
                Steps(text_.bytes.data(), start_, tokens, counting);
                prices.From(st);
            }
        }
        CodingSink coding;
        coding.models.Reset();
        coding.steps.reserve(tokens.size() * 3);
        Steps(text_.bytes.data(), start_, tokens, coding);
        std::vector<uint8_t> bytes = coding.Payload();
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
                memcpy(reps, before, sizeof(uint32_t) * SOLID_REPEATS);
                if (t.length > 1)
                    SolidShiftRepeats(reps, t.repeat, t.distance);
            }
            if (i < skipTo)
                continue;
            const uint32_t at = start_ + i, here = price_[i];
            // The state here: what the token that reached it and the one
            // before that were.
            uint32_t state = SOLID_STATE_LITERAL;
            if (i > 0) {
                const Token& t = token_[i];
                if (!IsLiteral(t))
                    state = SOLID_STATE_MATCH;
                else if (from_[i] > 0 && !IsLiteral(token_[from_[i]]))
                    state = SOLID_STATE_LITERAL_AFTER_MATCH;
            }
            const uint32_t* kind = prices.kind[state];
            uint32_t coded = state == SOLID_STATE_MATCH ? base[at] ^ base[at - reps[0]] : base[at];
            Relax(i + 1, here + prices.literal[state][coded], i, Token{1, 0, 0});
            if (reps[0] <= at && base[at] == base[at - reps[0]])
                Relax(i + 1, here + kind[SOLID_KIND_SHORT_REPEAT], i, Token{1, reps[0], 0});
            const uint32_t limit = std::min<uint32_t>(n_ - i, SOLID_MAX_MATCH);
            for (uint32_t r = 0; r < SOLID_REPEATS && limit >= SOLID_MIN_MATCH; ++r) {
                uint32_t d = reps[r];
                if (d > at)
                    continue;
                uint32_t length = CommonLength(base + at - d, base + at, limit);
                if (length < SOLID_MIN_MATCH)
                    continue;
                if (length >= effort_.niceLength) {
                    Relax(i + length, here + prices.Repeat(kind, r, length), i, Token{length, d, r});
                    skipTo = std::max(skipTo, i + length);
                    continue;
                }
                for (uint32_t l = SOLID_MIN_MATCH; l <= length; ++l)
                    Relax(i + l, here + prices.Repeat(kind, r, l), i, Token{l, d, r});
            }
            uint32_t shortest = kMinNewMatch;
            for (uint32_t m = matchStart_[i]; m < matchStart_[i + 1]; ++m) {
                const Match& match = matches_[m];
                if (match.length >= effort_.niceLength) {
                    Relax(i + match.length, here + prices.NewMatch(kind, match.length, match.distance),
                          i, Token{match.length, match.distance, SOLID_REPEATS});
                    skipTo = std::max(skipTo, i + match.length);
                    break;
                }
                for (uint32_t l = shortest; l <= match.length; ++l)
                    Relax(i + l, here + prices.NewMatch(kind, l, match.distance), i,
                          Token{l, match.distance, SOLID_REPEATS});
                shortest = match.length + 1;
            }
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
                continue;  // literals and short repeats leave the repeats alone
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
    return SolidEffort{128, 256, 3};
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
