/*
 * Splits each chunk into literals and matches by a cheapest-path search over its byte positions,
 * then hands the tokens to WriteChunk. A chunk's matches are found once; each pass then walks the
 * positions forward, offering a price to the positions its tokens lead to, and reads the winning
 * path back from the chunk's end. Between passes the tokens are counted, and the counts become the
 * next pass's prices. Threads share the text, the chunk list and an atomic counter, while the
 * working arrays belong to one parser.
 */
#include "builder/compress/solid_parse.h"

#include <string.h>

#include <algorithm>

#include "builder/compress/solid_chunk_writer.h"
#include "builder/compress/solid_prices.h"
#include "builder/compress/solid_tokens.h"

namespace solid_coding {
namespace {

const uint32_t kInfinite = 0xFFFFFFFFu;
// New distances shorter than this are left to literals and repeats.
const uint32_t kMinNewMatch = 4;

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
        WriteChunk(text_.bytes.data(), start_, n_, tokens, chunk.coded);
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
        const uint32_t textEnd = text_.end;
        uint32_t skipTo = 0;
        for (uint32_t i = 0; i < n_; ++i) {
            // Recorded before any skip, so that a skipped position gets an empty range between its
            // start and the next one's.
            matchStart_[i] = (uint32_t)matches_.size();
            if (i < skipTo)
                continue;
            uint32_t at = start_ + i;
            uint32_t limit = std::min<uint32_t>(n_ - i, SOLID_MAX_MATCH);
            if (limit < kMinNewMatch || at + 4 > textEnd)
                continue;
            uint32_t best = kMinNewMatch - 1;
            unsigned depth = effort_.chainDepth;
            const uint32_t* candidate = text_.Place(at);
            // The sweep starts one entry before the position itself and runs to the group's mark.
            // kNone has to be tested before the distance: at position 10 the subtraction would
            // wrap to 11 and could pass for a near candidate.
            for (uint32_t c; depth > 0 && (c = *--candidate) != kNone && at - c <= text_.window;
                 --depth) {
                // To beat best, a candidate must agree at that offset too, so one byte can spare
                // the full comparison. A candidate rejected here still uses up depth.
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
        // On a tie the earlier offer stays, so for one position the order of calls decides:
        // literal, short repeat, repeats, then new matches.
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
        // Old rows are left in place: RepeatsAt fills a position's row before a later position
        // copies from it.
        repeats_.resize(size_t(n_ + 1) * SOLID_REPEATS);
        price_[0] = 0;
        memcpy(&repeats_[0], SOLID_INITIAL_REPEATS, sizeof SOLID_INITIAL_REPEATS);
        const uint8_t* base = text_.bytes.data();
        uint32_t skipTo = 0;
        for (uint32_t i = 0; i < n_; ++i) {
            if (price_[i] == kInfinite)
                continue;
            const uint32_t* reps = RepeatsAt(i);
            // Positions inside a long match aren't extended. skipTo itself was reached by that
            // match, so the path to the chunk's end stays unbroken.
            if (i < skipTo)
                continue;
            const uint32_t at = start_ + i, here = price_[i];
            const uint32_t state = StateAt(i);
            const uint32_t* kind = prices.kind[state];
            // After a match a literal is priced as its XOR with the byte at the last distance:
            // 0x41 against 0x43 is looked up as 0x02.
            uint32_t coded = state == SOLID_STATE_MATCH ? base[at] ^ base[at - reps[0]] : base[at];
            Relax(i + 1, here + prices.literal[state][coded], i, Token{1, 0, 0});
            if (reps[0] <= at && base[at] == base[at - reps[0]])
                Relax(i + 1, here + kind[SOLID_KIND_SHORT_REPEAT], i, Token{1, reps[0], 0});
            RelaxRepeats(prices, kind, i, reps, skipTo);
            RelaxNewMatches(prices, kind, i, skipTo);
        }
        CollectTokens(tokens);
    }

    // Sets position i's repeats from the token that reached it.
    const uint32_t* RepeatsAt(uint32_t i)
    {
        uint32_t* reps = &repeats_[size_t(i) * SOLID_REPEATS];
        if (i > 0) {
            // Tokens only lead forward, so the token that reached i is final by now. Only the
            // cheapest path's repeats survive here; a slightly dearer path with more useful
            // repeats is lost.
            const uint32_t* before = &repeats_[size_t(from_[i]) * SOLID_REPEATS];
            const Token& t = token_[i];
            memcpy(reps, before, sizeof(uint32_t) * SOLID_REPEATS);
            if (t.length > 1)
                SolidShiftRepeats(reps, t.repeat, t.distance);
        }
        return reps;
    }

    // The state at position i: what the token that reached it and the one
    // before that were.
    uint32_t StateAt(uint32_t i) const
    {
        if (i == 0)
            return SOLID_STATE_LITERAL;
        const Token& t = token_[i];
        if (!IsLiteral(t))
            return SOLID_STATE_MATCH;
        // Position 0 has only a placeholder token, so it isn't consulted. With a match over bytes
        // 0 to 5 and literals after it, position 7 is in the state after a match and position 8 in
        // the plain literal state.
        if (from_[i] > 0 && !IsLiteral(token_[from_[i]]))
            return SOLID_STATE_LITERAL_AFTER_MATCH;
        return SOLID_STATE_LITERAL;
    }

    // Matches at the repeat distances from position i, every length up to
    // the longest (or only the longest, when it is long enough to take).
    void RelaxRepeats(const Prices& prices, const uint32_t* kind, uint32_t i,
                      const uint32_t* reps, uint32_t& skipTo)
    {
        const uint8_t* base = text_.bytes.data();
        const uint32_t at = start_ + i, here = price_[i];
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
                // Several repeats can be long enough; the maximum keeps a shorter one from pulling
                // the skip back.
                skipTo = std::max(skipTo, i + length);
                continue;
            }
            for (uint32_t l = SOLID_MIN_MATCH; l <= length; ++l)
                Relax(i + l, here + prices.Repeat(kind, r, l), i, Token{l, d, r});
        }
    }

    // The match finder's matches from position i, each length once, at the
    // nearest distance that reaches it.
    void RelaxNewMatches(const Prices& prices, const uint32_t* kind, uint32_t i, uint32_t& skipTo)
    {
        const uint32_t here = price_[i];
        uint32_t shortest = kMinNewMatch;
        for (uint32_t m = matchStart_[i]; m < matchStart_[i + 1]; ++m) {
            const Match& match = matches_[m];
            if (match.length >= effort_.niceLength) {
                Relax(i + match.length, here + prices.NewMatch(kind, match.length, match.distance),
                      i, Token{match.length, match.distance, SOLID_REPEATS});
                skipTo = std::max(skipTo, i + match.length);
                break;
            }
            // With a nice length above 9 and matches of length 5 at distance 20 and 9 at distance
            // 300, lengths 4 and 5 are priced at 20, and 6 to 9 at 300.
            for (uint32_t l = shortest; l <= match.length; ++l)
                Relax(i + l, here + prices.NewMatch(kind, l, match.distance), i,
                      Token{l, match.distance, SOLID_REPEATS});
            shortest = match.length + 1;
        }
    }

    // The cheapest path's tokens, in order; a new distance that equals a
    // repeat is coded as that repeat.
    void CollectTokens(std::vector<Token>& tokens) const
    {
        tokens.clear();
        for (uint32_t at = n_; at > 0; at = from_[at])
            tokens.push_back(token_[at]);
        std::reverse(tokens.begin(), tokens.end());
        uint32_t reps[SOLID_REPEATS];
        memcpy(reps, SOLID_INITIAL_REPEATS, sizeof reps);
        // The repeats are replayed along the final path, because a new match's token says
        // SOLID_REPEATS even when its distance is among them. If they begin 10, 20, a match at
        // distance 20 gets repeat 1 and leaves them beginning 20, 10.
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
    // Indexed by position within the chunk, with one extra entry for its end; repeats_ holds
    // SOLID_REPEATS values for each.
    std::vector<uint32_t> price_, from_, repeats_;
    std::vector<Token> token_;
};

}  // namespace

void CodeChunks(const Text& text, const SolidEffort& effort, std::vector<Chunk>& chunks,
                std::atomic<size_t>& next)
{
    ChunkParser parser(text, effort);
    // Each caller's last increment goes past the end: counting from 0, 3 chunks and 2 threads
    // leave next at 5, so it isn't a count of coded chunks.
    for (size_t i; (i = next++) < chunks.size();)
        parser.Code(chunks[i]);
}

}  // namespace solid_coding
