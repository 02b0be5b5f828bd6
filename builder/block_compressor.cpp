#include "builder/block_compressor.h"

#include "builder/bit_writer.h"
#include "builder/fast_parse.h"
#include "builder/block_format.h"
#include "builder/optimal_parse.h"

namespace {

// Beyond this the optimal parse's per-byte bookkeeping (about 8 bytes a byte)
// gets heavy; such nodes fall back to the fast parse.
const size_t kOptimalParseLimit = size_t(1) << 30;

struct Alphabet {
    bool present[256] = {};
    uint16_t symbol[256] = {};
    unsigned size = 0;
};

Alphabet AlphabetOf(const uint8_t* data, size_t n) {
    Alphabet a;
    for (size_t i = 0; i < n; ++i) a.present[data[i]] = true;
    for (unsigned v = 0; v < 256; ++v)
        if (a.present[v]) a.symbol[v] = uint16_t(a.size++);
    return a;
}

std::vector<ParseStep> Parse(const uint8_t* data, size_t n, unsigned width, CompressLevel level) {
    static thread_local LongestMatches matches;
    switch (level) {
    case CompressLevel::Reference:
        FindLongestMatchesExhaustive(data, n, matches);
        return OptimalParse(n, matches, width);
    case CompressLevel::Best:
        if (n > kOptimalParseLimit) return FastParse(data, n, width);
        FindNearLongestMatches(data, n, matches);
        return OptimalParse(n, matches, width);
    case CompressLevel::Fast:
        return FastParse(data, n, width);
    case CompressLevel::Store:
        break;
    }
    return {{uint32_t(n), 0}};
}

}  // namespace

std::vector<uint8_t> PackBlock(const uint8_t* data, size_t n, CompressLevel level) {
    Alphabet alphabet = AlphabetOf(data, n);
    unsigned width = SymbolWidth(alphabet.size);
    std::vector<ParseStep> steps;
    if (n > 0) steps = Parse(data, n, width, level);

    BitWriter out;
    out.bytes.reserve(n / 2 + 64);
    for (unsigned v = 0; v < 256; ++v) out.Put(alphabet.present[v] ? 1 : 0, 1);
    size_t pos = 0;
    for (const ParseStep& step : steps) {
        if (step.distance != 0) {
            out.Put(0, 1);
            out.Put(step.length - kMinMatch, 4);
            out.Put(step.distance, 15);
            pos += step.length;
            continue;
        }
        for (uint32_t left = step.length; left > 0;) {
            unsigned run = left < kMaxRun ? left : kMaxRun;
            out.Put(1, 1);
            out.Put(run, 6);
            for (unsigned i = 0; i < run; ++i) out.Put(alphabet.symbol[data[pos++]], width);
            left -= run;
        }
    }
    out.Put(1, 1);
    out.Put(0, 6);
    return out.Finish();
}
