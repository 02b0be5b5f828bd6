#include "builder/compress/solid_text_index.h"

#include <algorithm>

#include "builder/sys/threads.h"

namespace solid_coding {

void Text::Index(unsigned jobs, uint32_t searchedFrom, uint32_t indexedEnd)
{
    const uint32_t n = std::min((uint32_t)bytes.size(), indexedEnd);
    end = n;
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
    std::vector<uint32_t> groupEnd(groups, 0);
    InParts(parts, [&](unsigned part) {
        const uint32_t low = (uint32_t)share(part, groups),
                       high = (uint32_t)share(part + 1, groups);
        for (uint32_t i = 0; i < indexed; ++i) {
            uint32_t h = hash(i);
            if (h >= low && h < high)
                ++groupEnd[h];
        }
    });
    uint32_t total = 0;
    for (uint32_t& e : groupEnd)
        total = e = total + (e ? e + 1 : 0);
    sorted.assign(total, kNone);
    rankFrom = std::min(searchedFrom, indexed);
    std::vector<uint32_t>(indexed - rankFrom).swap(rank);
    InParts(parts, [&](unsigned part) {
        const uint32_t low = (uint32_t)share(part, groups),
                       high = (uint32_t)share(part + 1, groups);
        for (uint32_t i = indexed; i-- > 0;) {
            uint32_t h = hash(i);
            if (h >= low && h < high)
                sorted[--groupEnd[h]] = i;
        }
    });
    InParts(parts, [&](unsigned part) {
        for (size_t k = share(part, total), high = share(part + 1, total); k < high; ++k)
            if (sorted[k] != kNone && sorted[k] >= rankFrom)
                rank[sorted[k] - rankFrom] = (uint32_t)k;
    });
}

}  // namespace solid_coding
